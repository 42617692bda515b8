/*
 * Entry points for reading RTF. The signature test skips leading ASCII whitespace. readRtf hands
 * the bytes after that whitespace to RtfParser and turns a parse error or an out-of-memory
 * exception into the result's error text.
 */
#include "richtext/rtf_reader.h"

#include "richtext/rtf_parser.h"

#include <QTextDocument>

#include <new>

using namespace Qt::StringLiterals;

namespace {

qsizetype leadingWhitespace(QByteArrayView data)
{
    qsizetype n = 0;
    while (n < data.size() && (data[n] == ' ' || data[n] == '\t' || data[n] == '\r' || data[n] == '\n' ||
                               data[n] == '\f' || data[n] == '\v'))
        ++n;
    return n;
}

} // namespace

bool looksLikeRtf(QByteArrayView data)
{
    return data.sliced(leadingWhitespace(data)).startsWith("{\\rtf");
}

RtfReadResult readRtf(QByteArrayView rtf, QTextDocument &document, const RtfReadOptions &options)
{
    // Undo is switched off while the document is cleared and filled; the caller's setting comes
    // back at the end.
    const bool undoEnabled = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    RtfReadResult result;
    if (!looksLikeRtf(rtf)) {
        result.error = u"not RTF data"_s;
    } else {
        try {
            RtfParser parser(rtf.sliced(leadingWhitespace(rtf)), document, options.defaultCodePage);
            result.error = parser.parse();
        } catch (const std::bad_alloc &) {
            result.error = u"not enough memory to read the RTF data"_s;
        }
        result.ok = result.error.isEmpty();
    }
    // A failed parse may have built part of the document, so clearing here keeps nothing of
    // damaged data.
    if (!result.ok)
        document.clear();
    document.setUndoRedoEnabled(undoEnabled);
    return result;
}
