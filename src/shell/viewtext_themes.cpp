// The colour-theme submenu: every theme by name, the active one checked; choosing one closes the
// editor windows first, each through its own close question.
#include "shell/viewtext.h"

#include "editor/edit_window.h"
#include "platform/prompts.h"
#include "shell/themes.h"

#include <QAction>
#include <QActionGroup>
#include <QCollator>
#include <QMenu>

namespace {
enum
{
    Continue = 0,
    Abort = 1,
};
} // namespace

QString TFmViewText::activeThemeName() const
{
    return Themes::active();
}

void TFmViewText::ListStyleToMenu()
{
    QStringList names = Themes::names();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    names.erase(std::unique(names.begin(), names.end()), names.end());

    MenuStyles->clear();
    // One theme at a time: the marks are drawn as a choice among many.
    auto *group = new QActionGroup(MenuStyles);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const QString &name : names) {
        QAction *entry = MenuStyles->addAction(name);
        entry->setCheckable(true);
        group->addAction(entry);
        entry->setChecked(name == Themes::active());
        connect(entry, &QAction::triggered, this, [this, entry] { LoadStyle(entry); });
    }
}

void TFmViewText::LoadStyle(QAction *Sender)
{
    if (!Sender)
        return;
    if (childWindowCount() > 0) {
        const MessageRequest question = attentionQuestion(
            MessageIcon::Warning, QStringLiteral("Открытые окна редактора будут закрыты. Продолжить?"),
            {QStringLiteral("Продолжить"), QStringLiteral("Прервать")}, Continue, Abort);
        if (m_prompts->message(question) == Abort) {
            markActiveTheme();
            return;
        }
    }
    for (TFmEditWindow *window : editWindows())
        window->close();
    Themes::apply(Sender->text());
    markActiveTheme();
}

void TFmViewText::markActiveTheme()
{
    for (QAction *entry : MenuStyles->actions())
        entry->setChecked(entry->text() == Themes::active());
}
