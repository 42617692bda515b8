#pragma once

#include "document/check_block.h"
#include "document/doc_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// The encrypted document container: "CRPDOCv" and two version digits in the clear, then,
// each enciphered from the start of the RC4 keystream, the 16-byte check block, the style block
// (versions 32 and later) and the payload to the end of the file.
namespace DocContainer {
inline constexpr char Magic[] = "CRPDOCv";
inline constexpr int MagicLength = 7;
inline constexpr int TagLength = 9;
inline constexpr int CurrentVersion = 35;
inline constexpr int FirstVersionWithStyleBlock = 32;
inline constexpr int LastOlderVersion = 31;

// "CRPDOCv35" for the current version.
QString versionTag(int version = CurrentVersion);
} // namespace DocContainer

// Copies the text into Array one byte per character (all codes below 256); copies nothing
// when Array is shorter than the text. The result is not used.
int StrToArrayByte(const QString &Str, TDArrayByteTmp &Array);

enum class DocReadStatus
{
    Ok,
    NotContainer,         // does not begin with "CRPDOCv"
    DamagedStructure,     // version is not a number, or too short for its tag and check block
    NewerVersion,         // written by a later version of the program
    WrongPassword,        // the check block does not add up
    DamagedAfterPassword, // the password was right but the style block is missing or broken
    ReadError,            // the device could not be read
};

struct DocContainerProbe
{
    DocReadStatus status = DocReadStatus::NotContainer;
    int version = 0; // valid when status is Ok
};

struct DocContainerContent
{
    int version = 0;
    // Starts as type None: only the style block's flags can tell the type.
    DocStyleState style{{}, false, TType_doc::None};
    QByteArray payload;
};

struct DocReadResult
{
    DocReadStatus status = DocReadStatus::NotContainer;
    DocContainerContent content; // filled when status is Ok
};

// Looks at the tag only; no password is needed. The device must be open and random-access.
[[nodiscard]] DocContainerProbe probeDocContainer(QIODevice &file);

// Reads a whole container with a passphrase (the password's code-page bytes). A wrong password
// leaves the device positioned anywhere; the caller may simply try again with another.
[[nodiscard]] DocReadResult readDocContainer(QIODevice &file, const QByteArray &passphrase, int codePage);

struct DocWriteRequest
{
    QByteArray passphrase; // the password's code-page bytes
    DocStyleState style;
    QByteArrayView payload;
    int codePage = 0;     // for the style names
    int olderVersion = 0; // 0: current structure; 10..31: that tag and no style block
};

// Writes a container to a file through a temporary and a rename, so that a failure leaves any
// previous file untouched. Returns an empty string, or why the file could not be written.
[[nodiscard]] QString saveDocContainer(const QString &path, const DocWriteRequest &request,
                                       CheckCharSource &checkSource = systemCheckCharSource());

// Writes a container to out. Throws std::invalid_argument for an older version that is not a
// two-digit number up to 31 or a payload of 4 GiB or more; lets the stream errors through.
void writeDocContainer(QIODevice &out, const DocWriteRequest &request,
                       CheckCharSource &checkSource = systemCheckCharSource());
