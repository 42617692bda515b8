#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How plain text travels between files and the editor. A byte-order mark selects UTF-8 or
// UTF-16 and is written back on save. Without a mark, data that is valid UTF-8 and holds
// non-ASCII bytes is UTF-8 (a Linux user's files) and stays UTF-8 without a mark; anything
// else is in the code page.
enum class TextEncoding
{
    CodePage,
    Utf8NoBom,
    Utf8Bom,
    Utf16LeBom,
    Utf16BeBom,
};

struct DecodedText
{
    QString text; // paragraphs separated by '\n'
    TextEncoding encoding = TextEncoding::CodePage;
};

namespace TextList {

// CR LF, a lone LF and a lone CR all end a paragraph; the text comes back with '\n' alone.
[[nodiscard]] DecodedText decode(QByteArrayView data, int codePage);

// The inverse: paragraphs ('\n') are written as CR LF, the line break the Windows control
// writes, in the given encoding with its byte-order mark. Characters the code page lacks
// become "?".
[[nodiscard]] QByteArray encode(QStringView text, TextEncoding encoding, int codePage);

// False when encode() would have to write "?" for a character: only the code page can lack one.
[[nodiscard]] bool encodesLosslessly(QStringView text, TextEncoding encoding, int codePage);

// The encoding that decode() would pick for this data.
[[nodiscard]] TextEncoding detectEncoding(QByteArrayView data);

} // namespace TextList
