#pragma once

#include "document/check_block.h"
#include "document/doc_types.h"
#include "filecrypt/file_container_tag.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

class QIODevice;
class TDCP_cipher;

// Header of an encrypted file container.
struct TDataCrpFile
{
    TPassContrCrpFile Test; // check block of CheckLength characters
    QString Namefile;       // the source's name without its folder
    double DataFile = 0;    // local date and time of encryption, days since 1899-12-30
    QString Info;           // the note, possibly empty, lines joined by CR LF
};

// The container, from its first byte: the 9-byte tag in the clear; the word count N as a signed
// 32-bit integer under the fixed key; the N header words, the date and the body, each under the
// password key from the start of its keystream (the cipher is reset between them). N alone
// depends on the fixed key, so a reader gets it without the password. The body runs to the end
// of the file, written in 8192-byte cipher calls.
namespace FileContainer {
inline constexpr int CheckLength = 8;
// Two words of sum, the check characters and the line feed before the name.
inline constexpr int MinWordCount = 10;
inline constexpr qint64 WordCountOffset = TagLength;
inline constexpr qint64 WordsOffset = WordCountOffset + 4;
inline constexpr qint64 DateLength = 8;
// Bodies are read and written with 32-bit sizes.
inline constexpr qint64 MaxBodyBytes = 0xFFFFFFFF;

// "CRPFLSv31", one byte per character.
QByteArray versionTag();
// Offset of the body for N header words: 21 + 2N.
constexpr qint64 bodyOffset(std::int32_t wordCount)
{
    return WordsOffset + 2 * qint64(wordCount) + DateLength;
}
} // namespace FileContainer

// The passphrases of a container as code-page bytes: the fixed one keys the word count, the
// user's password everything after it.
struct FileContainerKeys
{
    QByteArray fixed;
    QByteArray password;
};

// DataFile is a date-time as the original platform stores it: whole days since 1899-12-30 and
// the time of day as the fraction, which for days before that epoch is counted forward from the
// day (-1.25 is 1899-12-29 06:00).
double dataFileFromDateTime(const QDateTime &dateTime);
// Local date and time; invalid for a value no calendar date matches (NaN, years beyond 1..9999).
QDateTime dateTimeFromDataFile(double value);

// A header record for a new container: a fresh check block, the name and the note as given
// (line feeds in the name, which would end it early on reading, become "_").
TDataCrpFile makeFileHeader(const QString &name, const QString &note, double date,
                            CheckCharSource &checkSource = systemCheckCharSource());

// Fills Words with the header words: the check sum in two words, the check characters, a line
// feed and the name, then, only for a non-empty note, a line feed and the note. Returns N.
int CreateFileHeader(const TDataCrpFile &Data, TDArrayWordTmp &Words);
// True when the check characters add up to the stored sum. Fewer than MinWordCount words are
// never intact.
bool ProverkaPasswordFile(const TDArrayWordTmp &Words);
// Takes the name (up to the first line feed after word 10) and the note (all that follows,
// every line of it) from decrypted header words; the check block is not restored.
void ReadFileHeader(const TDArrayWordTmp &Words, TDataCrpFile &Data);

// Writes the tag, the word count, the header words and the date. Leaves the cipher keyed with
// the password at the start of its keystream, where the body begins. Throws StreamWriteError
// when the output takes less than it is given; cipher errors pass through.
void writeFileContainerHeader(QIODevice &out, TDCP_cipher &cipher, const TDataCrpFile &data,
                              const FileContainerKeys &keys);

enum class FileReadStatus
{
    Ok,
    NotContainer,  // does not begin with "CRPFLSv"
    OtherVersion,  // the first version digit is not 3
    ReadFailure,   // the word count is below 10 or the header does not fit in the file
    WrongPassword, // the check block does not add up
    IoError,       // the device could not be read
};

// Looks at the tag only; no password is needed. The device must be open and random-access.
[[nodiscard]] FileReadStatus probeFileContainer(QIODevice &file);

// A file to hand to the decrypt command: named ".crpfls", or beginning with the tag "CRPFLSv"
// whatever its name or version. The device must be open and random-access.
[[nodiscard]] bool looksLikeFileContainer(QIODevice &file, const QString &path);

struct FileHeaderRead
{
    FileReadStatus status = FileReadStatus::NotContainer;
    TDataCrpFile data;          // name, note and date when status is Ok
    std::int32_t wordCount = 0; // N, known from ReadFailure on (it needs no password)
    qint64 bodyOffset = 0;      // when status is Ok
    qint64 bodyBytes = 0;       // the rest of the file after the header
};

// Reads and checks the header. On Ok the device stands at the body and the cipher is keyed with
// the password at the start of its keystream; on any other outcome the cipher is burnt.
[[nodiscard]] FileHeaderRead readFileContainerHeader(QIODevice &file, TDCP_cipher &cipher,
                                                     const FileContainerKeys &keys);
