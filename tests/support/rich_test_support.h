/*
 * Builds test documents from paragraphs of formatted runs, and turns a document back into one text
 * line per paragraph and per run, so a failed comparison names the paragraph and attribute that
 * differ. build applies the editor defaults first and then fills the document. describe reads
 * paragraphs and run attributes through DocumentText, and takes margins and indent straight from
 * the matching blocks.
 */
#pragma once

#include "document/document_text.h"
#include "richtext/rich_text_format.h"

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

// Builds documents run by run and describes them line by line, so that a failed comparison
// shows which paragraph and attribute differ.
namespace RichTest {

struct Format
{
    QTextCharFormat f;

    // The defaults give 12 points and charset 204, stored under the charset property; each chained
    // setter returns the same Format, so calls can be strung together.
    explicit Format(const QString &family = QStringLiteral("Tahoma"), qreal points = 12, int charset = 204)
    {
        f.setFontFamilies(QStringList{family});
        f.setFontPointSize(points);
        f.setProperty(RichTextFormat::CharsetProperty, charset);
    }
    Format &bold() { return f.setFontWeight(QFont::Bold), *this; }
    Format &italic() { return f.setFontItalic(true), *this; }
    Format &underline() { return f.setFontUnderline(true), *this; }
    Format &strike() { return f.setFontStrikeOut(true), *this; }
    Format &color(QRgb rgb) { return f.setForeground(QColor::fromRgb(rgb)), *this; }
    Format &back(QRgb rgb) { return f.setBackground(QColor::fromRgb(rgb)), *this; }
    operator QTextCharFormat() const { return f; }
};

struct Run
{
    QString text;
    QTextCharFormat format;
};
struct Para
{
    QList<Run> runs;
    QTextBlockFormat block;
};
using Doc = QList<Para>;

inline void build(QTextDocument &document, const Doc &doc)
{
    DocumentText::setEditorDefaults(document);
    QTextCursor cursor(&document);
    // The document's existing first block takes the first paragraph's format; every later Para
    // opens a new block with its own format.
    for (qsizetype i = 0; i < doc.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(doc[i].block);
        else
            cursor.setBlockFormat(doc[i].block);
        for (const Run &run : doc[i].runs)
            cursor.insertText(run.text, run.format);
    }
}

inline QString colorText(const std::optional<QRgb> &rgb)
{
    // An unset colour prints as none, so a missing colour and black read differently.
    return rgb ? QColor::fromRgb(*rgb).name() : QStringLiteral("none");
}

inline QStringList describe(const QTextDocument &document, int defaultCharset = DocumentText::EditorCharset)
{
    QStringList lines;
    // Advanced once per paragraph, so it stays on the block that matches the paragraph being
    // described.
    QTextBlock block = document.begin();
    for (const DocumentText::Paragraph &p : DocumentText::paragraphs(document, defaultCharset)) {
        const QTextBlockFormat bf = block.blockFormat();
        lines << QStringLiteral("paragraph align=%1 li=%2 ri=%3 fi=%4")
                     .arg(int(p.alignment))
                     .arg(bf.leftMargin())
                     .arg(bf.rightMargin())
                     .arg(bf.textIndent());
        for (const DocumentText::TextRun &r : p.runs) {
            const CharAttributes &a = r.attributes;
            QString line = QStringLiteral("  \"") + r.text + QStringLiteral("\" ") + a.family + u' ' +
                           QString::number(a.pointSize) + QStringLiteral("pt");
            // Each set flag adds its letter, so bold with underline gives " b u".
            for (const auto &[on, mark] :
                 {std::pair{a.bold, " b"}, {a.italic, " i"}, {a.underline, " u"}, {a.strikeOut, " s"}})
                if (on)
                    line += QLatin1String(mark);
            line += QStringLiteral(" fg=") + colorText(a.color) + QStringLiteral(" bg=") +
                    colorText(a.background) + QStringLiteral(" cs=") + QString::number(a.charset);
            lines << line;
        }
        block = block.next();
    }
    return lines;
}

} // namespace RichTest

// Lets Doc serve as a column type in QTest data-driven tests.
Q_DECLARE_METATYPE(RichTest::Doc)
