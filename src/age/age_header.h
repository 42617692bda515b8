#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class AgeInput;

// The age header: the version line, the recipient stanzas, the MAC line.
//
//   age-encryption.org/v1
//   -> TYPE ARG...            arguments of visible ASCII, one space between them
//   BODY                      unpadded Base64, 64 columns a line; a shorter line (maybe empty)
//   --- MAC                   ends the stanza; MAC: HMAC-SHA-256 of everything up to "---"
namespace AgeHeaderFormat {
inline constexpr char VersionLine[] = "age-encryption.org/v1";
inline constexpr char VersionPrefix[] = "age-encryption.org/";
// Bounds that hold before any key is derived: a hostile header cannot make us read or keep
// much, nor run the key functions many times.
inline constexpr qsizetype MaxHeaderBytes = 256 * 1024;
inline constexpr int MaxStanzas = 1024;
inline constexpr int BodyColumns = 64;
} // namespace AgeHeaderFormat

struct AgeStanza
{
    QList<QByteArray> args; // args[0] is the type
    QByteArray body;        // decoded
};

struct AgeHeader
{
    QList<AgeStanza> stanzas;
    QByteArray macInput; // the header text from the version line up to and including "---"
    QByteArray mac;      // 32 bytes
};

enum class AgeHeaderError
{
    None,
    NotAge,
    UnsupportedVersion,
    Malformed,
    Input, // the input failed (read error or broken armour): see the AgeInput
};

struct AgeHeaderRead
{
    AgeHeaderError error = AgeHeaderError::None;
    QString detail;
    AgeHeader header;
};

// Reads the header up to the end of the MAC line; the input then stands at the payload.
[[nodiscard]] AgeHeaderRead readAgeHeader(AgeInput &in);

// The header text up to and including "---", for the given stanzas (bodies encoded here).
QByteArray ageHeaderMacInput(const QList<AgeStanza> &stanzas);
