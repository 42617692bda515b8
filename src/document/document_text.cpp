/*
 * Converts between a QTextDocument and file bytes. load reads RTF only in rich mode and only when
 * the data looks like RTF, and otherwise decodes plain text; save writes either RTF or encoded
 * plain text. The helpers flatten the document to plain text or to paragraphs of runs with
 * resolved character attributes, and map a file suffix to a document kind and an opening mode.
 */
#include "document/document_text.h"

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QFileInfo>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>

namespace DocumentText {

void setEditorDefaults(QTextDocument &document)
{
    QFont font(EditorFontName);
    font.setPointSize(EditorPointSize);
    document.setDefaultFont(font);
}

LoadResult load(QTextDocument &document, QByteArrayView data, Mode mode, int codePage)
{
    LoadResult result;
    // Rich-mode data that does not look like RTF falls through to the plain-text decoder, so a
    // mislabelled .rtf file still opens as text.
    if (mode == Mode::Rich && looksLikeRtf(data)) {
        const RtfReadResult read = readRtf(data, document, RtfReadOptions{codePage});
        result.ok = read.ok;
        result.error = read.error;
        result.rtf = true;
        return result;
    }
    DecodedText decoded = TextList::decode(data, codePage);
    document.setPlainText(decoded.text);
    // Clearing the stacks keeps the load itself from being undone.
    document.clearUndoRedoStacks();
    result.ok = true;
    result.encoding = decoded.encoding;
    return result;
}

QByteArray save(const QTextDocument &document, const SaveOptions &options)
{
    if (options.mode == Mode::Rich)
        return writeRtf(document, RtfWriteOptions{options.codePage, options.defaultCharset});
    return TextList::encode(plainText(document), options.encoding, options.codePage);
}

void appendPlainText(QString &text, const QTextBlock &block)
{
    // Blocks are joined with newlines, with none before the first block.
    if (block != block.document()->begin())
        text.append(u'\n');
    const QString line = block.text();
    for (QChar c : line) {
        // U+2028 line separators inside a block become newlines, while object replacement
        // characters and Qt's frame markers U+FDD0 and U+FDD1 are dropped.
        if (c == QChar::LineSeparator)
            text.append(u'\n');
        else if (c != QChar::ObjectReplacementCharacter && c.unicode() != 0xFDD0 && c.unicode() != 0xFDD1)
            text.append(c);
    }
}

QString plainText(const QTextDocument &document)
{
    QString text;
    text.reserve(document.characterCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        appendPlainText(text, block);
    return text;
}

QList<Paragraph> paragraphs(const QTextDocument &document, int defaultCharset)
{
    QList<Paragraph> result;
    const QFont defaultFont = document.defaultFont();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Paragraph paragraph;
        paragraph.alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            CharAttributes attributes =
                resolveCharAttributes(fragment.charFormat(), defaultFont, defaultCharset);
            // Adjacent fragments with equal resolved attributes merge into one run, so the result
            // does not depend on how Qt split the block.
            if (!paragraph.runs.isEmpty() && paragraph.runs.last().attributes == attributes)
                paragraph.runs.last().text += fragment.text();
            else
                paragraph.runs.append({fragment.text(), std::move(attributes)});
        }
        result.append(std::move(paragraph));
    }
    return result;
}

TType_doc typeOfPlainFile(const QString &path)
{
    // Lower-casing makes the match case-insensitive, so "NOTE.TXT" gives TxT.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt"))
        return TType_doc::TxT;
    if (suffix == QLatin1String("rtf"))
        return TType_doc::Rtf;
    if (suffix == QLatin1String("txtcrp"))
        return TType_doc::CrpTxT;
    if (suffix == QLatin1String("rtfcrp"))
        return TType_doc::Crp;
    return TType_doc::None;
}

Mode openingMode(TType_doc plainFileType)
{
    // Every kind except TxT, None included, opens in rich mode.
    return plainFileType == TType_doc::TxT ? Mode::Plain : Mode::Rich;
}

} // namespace DocumentText
