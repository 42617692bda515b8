/*
 * Turns RTF bytes into tokens, one per call of next(), keeping only a position into the caller's
 * data, so Text and Binary tokens view those bytes and live only as long as they do. readControl
 * handles what follows a backslash and leaves control words to readWordAndParameter. skipGroup
 * walks past a whole group under the same bounds without making tokens. The first failure stores
 * its message and moves the position to the end; after that, next() returns only Error tokens.
 */
#include "richtext/rtf_tokenizer.h"

#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Bytes that end a run of plain text.
constexpr std::array<bool, 256> makeStopTable()
{
    // Backslash, braces, CR and LF each end a Text token so next() can handle them alone; every
    // other byte, control characters included, stays in the run.
    std::array<bool, 256> table{};
    table[uchar('\\')] = table[uchar('{')] = table[uchar('}')] = true;
    table[uchar('\r')] = table[uchar('\n')] = true;
    return table;
}
constexpr std::array<bool, 256> StopBytes = makeStopTable();

constexpr bool isLetter(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool isDigit(uchar c)
{
    return c >= '0' && c <= '9';
}

RtfTokenizer::Token makeToken(RtfTokenizer::Type type)
{
    RtfTokenizer::Token token;
    token.type = type;
    return token;
}

QString truncatedMessage()
{
    return u"unexpected end of RTF data"_s;
}

} // namespace

RtfTokenizer::Token RtfTokenizer::fail(QString message)
{
    m_error = std::move(message);
    m_pos = m_data.size();
    return makeToken(Type::Error);
}

RtfTokenizer::Token RtfTokenizer::next()
{
    if (!m_error.isEmpty())
        return makeToken(Type::Error);
    const auto *bytes = reinterpret_cast<const uchar *>(m_data.data());
    const qsizetype size = m_data.size();
    while (m_pos < size) {
        const uchar c = bytes[m_pos];
        switch (c) {
        case '{':
            ++m_pos;
            return makeToken(Type::GroupStart);
        case '}':
            ++m_pos;
            return makeToken(Type::GroupEnd);
        case '\\':
            return readControl();
        case '\r':
        case '\n':
            // Line ends in RTF are formatting of the file, not text.
            ++m_pos;
            continue;
        default: {
            const qsizetype start = m_pos;
            while (m_pos < size && !StopBytes[bytes[m_pos]])
                ++m_pos;
            Token token = makeToken(Type::Text);
            token.data = m_data.sliced(start, m_pos - start);
            return token;
        }
        }
    }
    return makeToken(Type::End);
}

bool RtfTokenizer::readWordAndParameter(QByteArrayView &name, bool &hasParameter, int &parameter)
{
    // m_pos is on the first letter.
    const auto *bytes = reinterpret_cast<const uchar *>(m_data.data());
    const qsizetype size = m_data.size();
    const qsizetype start = m_pos;
    while (m_pos < size && isLetter(bytes[m_pos]))
        ++m_pos;
    // The letters are consumed before the length check, so a 33-letter word fails without any byte
    // past the letters being looked at.
    if (m_pos - start > MaxWordLength) {
        fail(u"RTF control word too long"_s);
        return false;
    }
    name = m_data.sliced(start, m_pos - start);
    hasParameter = false;
    parameter = 0;
    bool negative = false;
    // A minus counts only when a digit follows it: in \li-x there is no parameter, and the '-' is
    // left to be read as text.
    if (m_pos + 1 < size && bytes[m_pos] == '-' && isDigit(bytes[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < size && isDigit(bytes[m_pos])) {
        const qsizetype digitsStart = m_pos;
        qint64 value = 0;
        while (m_pos < size && isDigit(bytes[m_pos])) {
            // This fires on reaching an eleventh digit, so at most ten are read and value, at most
            // 9999999999, cannot overflow qint64.
            if (m_pos - digitsStart == MaxParameterDigits) {
                fail(u"RTF numeric parameter too long"_s);
                return false;
            }
            value = value * 10 + (bytes[m_pos] - '0');
            ++m_pos;
        }
        if (negative)
            value = -value;
        constexpr qint64 lo = std::numeric_limits<int>::min();
        constexpr qint64 hi = std::numeric_limits<int>::max();
        // Out-of-range values saturate: \fs9999999999 gives 2147483647 and \li-9999999999 gives
        // the int minimum.
        parameter = int(value < lo ? lo : (value > hi ? hi : value));
        hasParameter = true;
    }
    // A single space ends the word and belongs to it.
    if (m_pos < size && bytes[m_pos] == ' ')
        ++m_pos;
    return true;
}

RtfTokenizer::Token RtfTokenizer::readControl()
{
    const auto *bytes = reinterpret_cast<const uchar *>(m_data.data());
    const qsizetype size = m_data.size();
    ++m_pos; // the backslash
    if (m_pos >= size)
        return fail(truncatedMessage());
    const uchar c = bytes[m_pos];
    // Any non-letter makes a one-character control symbol, a CR or LF after the backslash
    // included; only \' reads two more bytes.
    if (!isLetter(c)) {
        ++m_pos;
        if (c != '\'') {
            Token token = makeToken(Type::ControlSymbol);
            token.symbol = c;
            return token;
        }
        // Both hex digits must be present and valid: \'4 at the very end is truncation and \'zz is
        // an error, not text.
        if (m_pos + 2 > size)
            return fail(truncatedMessage());
        const int high = rtfHexValue(bytes[m_pos]);
        const int low = rtfHexValue(bytes[m_pos + 1]);
        if (high < 0 || low < 0)
            return fail(u"invalid \\'hh escape in RTF data"_s);
        m_pos += 2;
        Token token = makeToken(Type::HexByte);
        token.symbol = uchar(high * 16 + low);
        return token;
    }
    Token token = makeToken(Type::ControlWord);
    if (!readWordAndParameter(token.data, token.hasParameter, token.parameter))
        return makeToken(Type::Error);
    // The name is compared exactly, so only lower-case \bin takes raw bytes. Without a parameter
    // the length is 0 and the Binary token is empty.
    if (token.data == "bin") {
        // \binN: N raw bytes follow (the delimiting space already consumed).
        if (token.parameter < 0)
            return fail(u"invalid \\bin length in RTF data"_s);
        // Comparing with the bytes left, rather than adding to m_pos, keeps this test from
        // overflowing.
        if (token.parameter > size - m_pos)
            return fail(u"\\bin data runs past the end of the RTF data"_s);
        Token binary = makeToken(Type::Binary);
        binary.data = m_data.sliced(m_pos, token.parameter);
        m_pos += token.parameter;
        return binary;
    }
    return token;
}

bool RtfTokenizer::skipGroup(int maxNesting)
{
    if (!m_error.isEmpty())
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(m_data.data());
    const qsizetype size = m_data.size();
    // Depth starts at 1 because the caller has already consumed the opening brace; returning at 0
    // leaves the position just after the matching closing brace.
    int depth = 1;
    while (m_pos < size) {
        const uchar c = bytes[m_pos];
        if (c == '{') {
            ++m_pos;
            if (++depth > maxNesting) {
                fail(u"RTF groups nested too deeply"_s);
                return false;
            }
        } else if (c == '}') {
            ++m_pos;
            if (--depth == 0)
                return true;
        } else if (c == '\\') {
            if (m_pos + 1 >= size)
                break;
            // Escaped backslashes, escaped braces and \' go past two bytes at a time, so they
            // never count as group syntax; the two hex digits after \' are then skipped as plain
            // bytes.
            if (!isLetter(bytes[m_pos + 1])) {
                // A control symbol: its character cannot open or close a group.
                m_pos += 2;
                continue;
            }
            // Control words go through readControl so that \bin data, which may hold braces, is
            // jumped over and word and number lengths stay bounded.
            const Token token = readControl();
            if (token.type == Type::Error)
                return false;
        } else {
            ++m_pos;
        }
    }
    // Running out of data, or meeting a backslash as the last byte, before the group closes is
    // truncation.
    fail(truncatedMessage());
    return false;
}
