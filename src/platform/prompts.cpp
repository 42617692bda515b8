/*
 * Gives the Prompts interface its two one-button shortcuts, builds caution questions, and turns
 * the window system's pipe-separated filter lists into Qt's file dialog entries.
 */
#include "platform/prompts.h"

void Prompts::error(const QString &text, const QString &details)
{
    // Button 0 is both the default and the Esc answer, so Esc reports the OK button rather than
    // Dismissed.
    message({MessageIcon::Error, MessageCaptions::Error, text, {MessageCaptions::Ok}, 0, 0, details});
}

void Prompts::warning(const QString &text)
{
    message({MessageIcon::Warning, MessageCaptions::Warning, text, {MessageCaptions::Ok}, 0, 0, {}});
}

QStringList fileDialogFilters(QStringView pipeList)
{
    const QList<QStringView> parts = pipeList.split(QLatin1Char('|'));
    QStringList filters;
    // Entries are taken in description and pattern pairs; a trailing description without patterns
    // is dropped. "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1].toString();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Only a pattern that is exactly "*.*" is replaced; "*.txt;*.*" stays "*.txt *.*".
        if (patterns == QStringLiteral("*.*"))
            patterns = QStringLiteral("*");
        filters.append(parts[i].toString() + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

MessageRequest attentionQuestion(MessageIcon icon, const QString &text, const QStringList &buttons,
                                 int defaultButton, int escapeButton)
{
    return {icon, MessageCaptions::Attention, text, buttons, defaultButton, escapeButton, {}};
}
