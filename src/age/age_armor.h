#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// The ASCII armour: the age file in padded Base64, 64 columns a line, between
// "-----BEGIN AGE ENCRYPTED FILE-----" and "-----END AGE ENCRYPTED FILE-----".
namespace AgeArmor {
inline constexpr char BeginLine[] = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr char EndLine[] = "-----END AGE ENCRYPTED FILE-----";
inline constexpr int ColumnsPerLine = 64;

// The whitespace RFC 7468 allows around the armour (its "W"): space, tab, line feed, carriage
// return, vertical tab and form feed.
constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace AgeArmor

// Pulls the bytes of an age file from a device, either as they are or out of the armour, a
// piece at a time so that no payload is ever held whole.
//
// Reading the armour is as tolerant as the format allows and no more: whitespace before the
// first line and after the last (see AgeArmor::isSpace), LF or CR LF line ends, no line end after the last
// line. Every other departure (whitespace inside, a short line that is not the last, missing padding, a
// non-canonical encoding, headers, a checksum line) is an armour failure.
class AgeInput
{
public:
    enum class Error
    {
        None,
        Read,  // the device failed
        Armor, // the armour is broken
    };

    AgeInput(QIODevice &device, bool armored);

    // Reads up to max bytes; fewer only at the end. -1 on error (see error()).
    qint64 read(char *data, qint64 max);
    // The next line of at most maxLength bytes without its "\n": false at the end, on an
    // error, or when no "\n" comes within maxLength (tooLong is then set).
    bool readLine(QByteArray &line, qsizetype maxLength, bool &tooLong);

    Error error() const { return m_error; }
    const QString &errorDetail() const { return m_detail; }
    bool armored() const { return m_armored; }

private:
    bool fill();      // more decoded bytes into m_buffer; false at the end or on error
    bool fillArmor(); // one armour line
    bool fail(Error error, const QString &detail);

    QIODevice &m_device;
    bool m_armored;
    bool m_started = false;
    bool m_ended = false;
    bool m_sawFinalLine = false; // a line shorter than 64 columns or with padding
    Error m_error = Error::None;
    QString m_detail;
    QByteArray m_buffer;
    qsizetype m_position = 0;
};

// Writes the bytes of an age file to a device, as they are or in canonical armour (LF line
// ends, full 64-column lines, a line end after the last line).
class AgeOutput
{
public:
    AgeOutput(QIODevice &device, bool armored);
    [[nodiscard]] bool write(QByteArrayView data);
    // Flushes the armour's last line and its end line.
    [[nodiscard]] bool finish();

private:
    [[nodiscard]] bool put(QByteArrayView data);

    QIODevice &m_device;
    bool m_armored;
    bool m_begun = false;
    QByteArray m_pending; // armour: bytes not yet forming a whole line
};
