/*
 * Lays out and parses the header of an encrypted file container, and converts its stored date. A
 * writer builds a TDataCrpFile with makeFileHeader. writeFileContainerHeader turns it into words
 * through CreateFileHeader, encrypts the count under the fixed key, and encrypts the words and the
 * date under the password, resetting the cipher before each field. readFileContainerHeader goes
 * the same way back: probeFileContainer checks the tag, the decrypted count is bounded by the file
 * size, and ProverkaPasswordFile and ReadFileHeader check and split the words. Both leave the
 * cipher keyed with the password at the start of its keystream for the body, and a failed read
 * burns it.
 */
#include "filecrypt/file_container.h"

#include "crypto/dcp_cipher.h"
#include "crypto/dcp_errors.h"
#include "crypto/dcp_sha1.h"
#include "crypto/secure_wipe.h"
#include "crypto/stream_io.h"

#include <QIODevice>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr qint64 MsecsPerDay = 86'400'000;
// Day 0 of DataFile values; dates before it give negative values.
const QDate DataFileEpoch(1899, 12, 30);
// 0001-01-01 and the day after 9999-12-31, as day numbers.
constexpr double FirstDataFileDay = -693593;
constexpr double EndDataFileDay = 2958466;

// Each word becomes two bytes, low byte first, so the encrypted header has one byte order on every
// platform.
QByteArray wordsToBytes(const TDArrayWordTmp &words)
{
    QByteArray bytes(words.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < words.size(); ++i)
        qToLittleEndian(words[i], bytes.data() + 2 * i);
    return bytes;
}

// Takes the bytes in pairs, low byte first; an odd last byte would be dropped, but the reader
// always passes exactly 2N bytes.
TDArrayWordTmp bytesToWords(const QByteArray &bytes)
{
    TDArrayWordTmp words(bytes.size() / 2);
    for (qsizetype i = 0; i < words.size(); ++i)
        words[i] = qFromLittleEndian<std::uint16_t>(bytes.constData() + 2 * i);
    return words;
}

// Keeps key material from outliving a read that did not succeed.
class BurnUnlessKept
{
public:
    explicit BurnUnlessKept(TDCP_cipher &cipher) : m_cipher(cipher) {}
    // Runs on every return path, so each early exit of readFileContainerHeader burns the cipher
    // without a call of its own.
    ~BurnUnlessKept()
    {
        if (!m_keep)
            m_cipher.Burn();
    }
    void keep() { m_keep = true; }

private:
    TDCP_cipher &m_cipher;
    bool m_keep = false;
};

} // namespace

namespace FileContainer {
QByteArray versionTag()
{
    // The version is padded to two digits, so the tag stays TagLength bytes long: 31 gives
    // "CRPFLSv31", and a version of 5 would give "CRPFLSv05".
    return QByteArray(Magic) + QByteArray::number(CurrentVersion).rightJustified(2, '0');
}
} // namespace FileContainer

double dataFileFromDateTime(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    const double days = double(DataFileEpoch.daysTo(local.date()));
    const double time = double(local.time().msecsSinceStartOfDay()) / MsecsPerDay;
    // For a negative day count the fraction is subtracted, so the time is still counted forward
    // from that day: 1899-12-28 18:00 gives -2 - 0.75 = -2.75.
    return days >= 0 ? days + time : days - time;
}

QDateTime dateTimeFromDataFile(double value)
{
    // Rejects NaN, infinities and days outside 0001-01-01 to 9999-12-31 before any value reaches
    // the integer casts below.
    if (!std::isfinite(value) || value <= FirstDataFileDay - 1 || value >= EndDataFileDay)
        return {};
    const double dayPart = std::trunc(value);
    auto days = qint64(dayPart);
    qint64 msecs = std::llround(std::fabs(value - dayPart) * MsecsPerDay);
    // Rounding can reach a full day: 0.9999999999 rounds to 86400000 ms, which becomes 00:00 of
    // day 1.
    if (msecs >= MsecsPerDay) {
        msecs -= MsecsPerDay;
        ++days;
    }
    const QDate date = DataFileEpoch.addDays(days);
    // The carry above can push 9999-12-31 into the year 10000, which is refused here.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

TDataCrpFile makeFileHeader(const QString &name, const QString &note, double date,
                            CheckCharSource &checkSource)
{
    TDataCrpFile data;
    data.Test = CreateDocPassword(FileContainer::CheckLength, checkSource);
    data.Namefile = name;
    data.Namefile.replace(QLatin1Char('\n'), QLatin1Char('_'));
    data.DataFile = date;
    data.Info = note;
    return data;
}

int CreateFileHeader(const TDataCrpFile &Data, TDArrayWordTmp &Words)
{
    // Worked example: the name a.txt without a note gives a line feed followed by a.txt, 6
    // characters in all, so N = 16; word 10 holds the line feed and words 11 to 15 hold the name.
    QString text = QLatin1Char('\n') + Data.Namefile;
    if (!Data.Info.isEmpty())
        text += QLatin1Char('\n') + Data.Info;
    const auto count = int(text.size() + FileContainer::MinWordCount);
    Words = TDArrayWordTmp(count, 0);
    // The check value is split with its low half first; ProverkaPasswordFile joins it back as
    // Words[0] + 65536 * Words[1].
    Words[0] = std::uint16_t(Data.Test.CrtContr & 0xFFFF);
    Words[1] = std::uint16_t(Data.Test.CrtContr >> 16);
    for (int i = 0; i < FileContainer::CheckLength && i < Data.Test.ArrayContr.size(); ++i)
        Words[2 + i] = std::uint8_t(Data.Test.ArrayContr[i]);
    for (qsizetype i = 0; i < text.size(); ++i)
        Words[FileContainer::MinWordCount + i] = text[i].unicode();
    return count;
}

bool ProverkaPasswordFile(const TDArrayWordTmp &Words)
{
    if (Words.size() < FileContainer::MinWordCount)
        return false;
    // Words decrypted under another password than the one they were written with come out
    // differently, and this comparison is what turns that into WrongPassword.
    const std::uint32_t stored = std::uint32_t(Words[0]) + 65536u * Words[1];
    std::uint32_t sum = 0;
    for (int i = 2; i < FileContainer::MinWordCount; ++i)
        sum += Words[i];
    return stored == sum;
}

void ReadFileHeader(const TDArrayWordTmp &Words, TDataCrpFile &Data)
{
    Data.Namefile.clear();
    Data.Info.clear();
    Data.Test.CrtContr = 0;
    Data.Test.ArrayContr = TDArrayByteTmp(FileContainer::CheckLength, '\0');
    // Word 10 is the line feed before the name. The note keeps every line it was written with
    // (its own line feeds included), not just the first.
    qsizetype i = FileContainer::MinWordCount + 1;
    for (; i < Words.size() && Words[i] != u'\n'; ++i)
        Data.Namefile += QChar(Words[i]);
    // The ++i skips the line feed that ended the name; when there is none, i is already past the
    // end and the note stays empty.
    for (++i; i < Words.size(); ++i)
        Data.Info += QChar(Words[i]);
}

void writeFileContainerHeader(QIODevice &out, TDCP_cipher &cipher, const TDataCrpFile &data,
                              const FileContainerKeys &keys)
{
    const QByteArray tag = FileContainer::versionTag();
    writeAll(out, tag.constData(), tag.size());

    TDArrayWordTmp words;
    const std::int32_t count = CreateFileHeader(data, words);

    // N under the fixed key; then the password key for the words and the date, each field
    // from the start of the keystream.
    char countField[4];
    qToLittleEndian(count, countField);
    cipher.InitStr(keys.fixed, Sha1Class);
    cipher.Encrypt(countField, countField, sizeof countField);
    cipher.Reset();

    cipher.InitStr(keys.password, Sha1Class);
    // The word copy is zeroed as soon as its bytes exist; the bytes themselves are encrypted in
    // place.
    QByteArray wordBytes = wordsToBytes(words);
    words.fill(0);
    cipher.Encrypt(wordBytes.constData(), wordBytes.data(), std::uint32_t(wordBytes.size()));
    cipher.Reset();
    char dateField[FileContainer::DateLength];
    // The double's bits go out as a little-endian 64-bit integer, which readFileContainerHeader
    // turns back with bit_cast.
    qToLittleEndian(std::bit_cast<std::uint64_t>(data.DataFile), dateField);
    cipher.Encrypt(dateField, dateField, sizeof dateField);
    cipher.Reset();

    // Nothing after the tag is written until all three fields are encrypted, so a cipher error
    // leaves only the tag on the device. Together the fields end at bodyOffset(N) = 9 + 4 + 2N +
    // 8.
    writeAll(out, countField, sizeof countField);
    writeAll(out, wordBytes.constData(), wordBytes.size());
    writeAll(out, dateField, sizeof dateField);
}

FileReadStatus probeFileContainer(QIODevice &file)
{
    char tag[FileContainer::TagLength];
    // The tag is always read from byte 0, whatever the device's position was; readPadded reports a
    // failed read as a negative value.
    if (!file.seek(0) || readPadded(file, tag, sizeof tag) < 0)
        return FileReadStatus::IoError;
    if (std::memcmp(tag, FileContainer::Magic, FileContainer::MagicLength) != 0)
        return FileReadStatus::NotContainer;
    // Only the first version digit counts: tags ending in 30 to 39 read as this version.
    if (tag[FileContainer::MagicLength] != FileContainer::VersionFirstDigit)
        return FileReadStatus::OtherVersion;
    return FileReadStatus::Ok;
}

bool looksLikeFileContainer(QIODevice &file, const QString &path)
{
    // A .crpfls name, in any letter case, is accepted without reading the device.
    if (path.endsWith(QStringLiteral(".crpfls"), Qt::CaseInsensitive))
        return true;
    const FileReadStatus status = probeFileContainer(file);
    // Rewinds after the probe, so the device is handed on at its first byte.
    file.seek(0);
    // OtherVersion still counts, so such a file reaches the decrypt command, where
    // readFileContainerHeader reports the version.
    return status == FileReadStatus::Ok || status == FileReadStatus::OtherVersion;
}

FileHeaderRead readFileContainerHeader(QIODevice &file, TDCP_cipher &cipher, const FileContainerKeys &keys)
{
    FileHeaderRead result;
    // Created before the first check, so every return below except the last one burns the cipher.
    BurnUnlessKept burn(cipher);
    result.status = probeFileContainer(file);
    if (result.status != FileReadStatus::Ok)
        return result;

    char countField[4];
    if (readPadded(file, countField, sizeof countField) < 0)
        return {FileReadStatus::IoError, {}, 0, 0, 0};
    cipher.InitStr(keys.fixed, Sha1Class);
    cipher.Decrypt(countField, countField, sizeof countField);
    cipher.Reset();
    const auto count = qFromLittleEndian<std::int32_t>(countField);
    result.wordCount = count;

    // The count comes from outside: it must leave room for the check block and fit, with the
    // date, in the file, so no allocation exceeds what the file holds.
    const qint64 fileSize = file.size();
    // bodyOffset computes in 64 bits, so no N overflows it, and a negative N fails the first test.
    // A 100-byte file admits N up to 39: 21 + 78 = 99 fits, while 21 + 80 = 101 does not.
    if (count < FileContainer::MinWordCount || FileContainer::bodyOffset(count) > fileSize) {
        result.status = FileReadStatus::ReadFailure;
        return result;
    }
    QByteArray wordBytes(2 * qsizetype(count), Qt::Uninitialized);
    char dateField[FileContainer::DateLength];
    if (readPadded(file, wordBytes.data(), wordBytes.size()) < 0 ||
        readPadded(file, dateField, sizeof dateField) < 0) {
        result.status = FileReadStatus::IoError;
        return result;
    }

    cipher.InitStr(keys.password, Sha1Class);
    cipher.Decrypt(wordBytes.constData(), wordBytes.data(), std::uint32_t(wordBytes.size()));
    cipher.Reset();
    TDArrayWordTmp words = bytesToWords(wordBytes);
    // Both plaintext copies are cleared: the bytes here, and the words once they have been parsed
    // below.
    secureWipe(wordBytes.data(), size_t(wordBytes.size()));
    if (!ProverkaPasswordFile(words)) {
        result.status = FileReadStatus::WrongPassword;
        return result;
    }
    ReadFileHeader(words, result.data);
    words.fill(0);

    // The date is decrypted from the start of the keystream, after the Reset that followed the
    // words, just as it was written.
    cipher.Decrypt(dateField, dateField, sizeof dateField);
    cipher.Reset();
    result.data.DataFile = std::bit_cast<double>(qFromLittleEndian<std::uint64_t>(dateField));

    result.bodyOffset = FileContainer::bodyOffset(count);
    result.bodyBytes = fileSize - result.bodyOffset;
    // The body must begin exactly at bodyOffset for its keystream to line up; any other position
    // counts as an IoError.
    if (file.pos() != result.bodyOffset) {
        result.status = FileReadStatus::IoError;
        return result;
    }
    // Only here, with the cipher reset after the date, is it kept keyed for the body.
    burn.keep();
    return result;
}
