#pragma once

#include <QByteArrayView>
#include <QString>

// Splits RTF bytes into tokens. It knows the syntax only (groups, control words and symbols,
// \'hh escapes, \binN data); what a word means is the parser's business. Every length it
// reads is bounded, so damaged input ends in an error, never in a runaway.
// The value of one hexadecimal digit, or -1.
constexpr int rtfHexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class RtfTokenizer
{
public:
    enum class Type : quint8
    {
        GroupStart,
        GroupEnd,
        ControlWord,   // name in data, numeric parameter in parameter when hasParameter
        ControlSymbol, // the character after the backslash in symbol ('~', '-', '{' ...)
        HexByte,       // \'hh: the byte in symbol
        Text,          // a run of plain bytes in data (line ends already dropped)
        Binary,        // the N bytes that follow \binN, in data
        End,
        Error,
    };

    struct Token
    {
        Type type = Type::End;
        bool hasParameter = false;
        uchar symbol = 0;
        int parameter = 0;
        QByteArrayView data;
    };

    // RTF allows 32 letters in a control word and 10 digits in its parameter.
    static constexpr int MaxWordLength = 32;
    static constexpr int MaxParameterDigits = 10;

    explicit RtfTokenizer(QByteArrayView data) : m_data(data) {}

    Token next();

    // Consumes the rest of the group just opened, up to and including its closing brace,
    // without producing tokens: the fast path for destinations we ignore (theme data, data
    // stores, headers). maxNesting bounds the groups inside it.
    bool skipGroup(int maxNesting);

    qsizetype position() const { return m_pos; }
    // What follows the current position.
    QByteArrayView rest() const { return m_data.sliced(m_pos); }
    const QString &errorString() const { return m_error; }

private:
    Token fail(QString message);
    Token readControl();
    bool readWordAndParameter(QByteArrayView &name, bool &hasParameter, int &parameter);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    QString m_error;
};
