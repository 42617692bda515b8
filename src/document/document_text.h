#pragma once

#include "document/doc_types.h"
#include "richtext/char_attributes.h"
#include "richtext/text_list.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class QTextBlock;
class QTextDocument;

// How a document's text gets into and out of the editor: the rules of its rich-edit control's
// text list, kept in one place for the editor and the command-line tool.
//  - Loading: RTF when the editor is in rich-text mode and the data is RTF; plain text
//    otherwise, decoded by the text-list rules (byte-order mark, UTF-8, else the code page).
//  - Saving: RTF in rich-text mode; otherwise plain text in the encoding it was loaded with.
namespace DocumentText {

enum class Mode
{
    Rich,
    Plain
};

// The editor's own font for text that names none: "Tahoma", 12 points, the default charset.
inline const QString EditorFontName = QStringLiteral("Tahoma");
inline constexpr int EditorPointSize = 12;
inline constexpr int EditorCharset = 1;
void setEditorDefaults(QTextDocument &document);

struct LoadResult
{
    bool ok = false;
    QString error;                                  // when !ok
    bool rtf = false;                               // the data was read as RTF
    TextEncoding encoding = TextEncoding::CodePage; // what a plain-text save writes
};

// Replaces the document's content. On failure the document is left empty. Loading is not an
// edit: the undo history is cleared.
[[nodiscard]] LoadResult load(QTextDocument &document, QByteArrayView data, Mode mode, int codePage);

struct SaveOptions
{
    Mode mode = Mode::Rich;
    TextEncoding encoding = TextEncoding::CodePage;
    int codePage = 0;
    int defaultCharset = EditorCharset; // of text whose format names no charset
};
[[nodiscard]] QByteArray save(const QTextDocument &document, const SaveOptions &options);

// The text with paragraphs separated by '\n'; a line break inside a paragraph also becomes
// '\n' and pictures are left out, as the control writes plain text.
QString plainText(const QTextDocument &document);
// One paragraph of plainText, with the '\n' that separates it from the one before.
void appendPlainText(QString &text, const QTextBlock &block);

struct TextRun
{
    QString text;
    CharAttributes attributes;
};
struct Paragraph
{
    Qt::Alignment alignment; // the horizontal part only
    QList<TextRun> runs;     // adjacent runs of equal attributes merged
};
// The document's paragraphs as the editor shows them; text whose format names no charset has
// defaultCharset.
QList<Paragraph> paragraphs(const QTextDocument &document, int defaultCharset);

// The type of a file that is not a container, by its extension: ".txt" TxT, ".rtf" Rtf,
// ".txtcrp" CrpTxT and ".rtfcrp" Crp (which the caller refuses: a container was expected),
// anything else None.
TType_doc typeOfPlainFile(const QString &path);
// Only a plain ".txt" file opens in plain-text mode; containers, whatever they hold, open in
// rich-text mode.
Mode openingMode(TType_doc plainFileType);

} // namespace DocumentText
