/*
 * JsonStream builds JSON output as bytes in m_buffer and sends them to standard output through
 * writeStdout, either when flush() is called or when a string pushes the buffer past FlushBytes.
 * string() writes its own escaping, number() uses std::to_chars, and value() borrows Qt's
 * serializer for any other JSON value. Every method appends to the same buffer, so output appears
 * in call order.
 */
#include "cli/json_stream.h"

#include "cli/cli_common.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>
#include <cstdio>

void JsonStream::string(QStringView text)
{
    m_buffer.append('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Quote and backslash are the only printable ASCII characters that need a backslash in
        // front.
        if (c == u'"' || c == u'\\') {
            m_buffer.append('\\');
            m_buffer.append(char(c));
        } else if (c < 0x80 && c >= 0x20 && c != 0x7F) {
            m_buffer.append(char(c));
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
                   (c >= 0x2066 && c <= 0x2069) || QChar::isSurrogate(c)) {
            // A valid surrogate pair is written as the UTF-8 of the whole character; only an
            // unpaired surrogate gets escaped.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                m_buffer.append(text.sliced(i, 2).toUtf8());
                ++i;
                continue;
            }
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
            m_buffer.append(escape, 6);
        } else {
            m_buffer.append(text.sliced(i, 1).toUtf8());
        }
    }
    m_buffer.append('"');
    // Only strings trigger the size check; other methods add to the buffer until a later string or
    // an explicit flush().
    if (m_buffer.size() >= FlushBytes)
        flush();
}

void JsonStream::number(qint64 value)
{
    char digits[24];
    // 24 bytes fit any qint64; the longest, its minimum, takes 20 characters with the sign.
    m_buffer.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}

void JsonStream::value(const QJsonValue &value)
{
    // The value is serialized inside a one-element compact array and the brackets are cut off, so
    // 1.5 gives "[1.5]" and then "1.5".
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    raw(QByteArrayView(array).sliced(1, array.size() - 2));
}

void JsonStream::flush()
{
    writeStdout(m_buffer);
    // The buffer is emptied after each write, so no bytes are sent twice.
    m_buffer.clear();
}
