// libFuzzer target for the file container's header reader. Each input is read twice: as a
// whole file, and as the plaintext behind a valid check block (the date, then the header
// words), which the target enciphers itself so the fuzzer steers the name and note parser
// rather than the cipher. A header that reads must give the same name, note and date when it is
// written again and read back.
#include "filecrypt/file_container.h"
#include "filecrypt/file_transfer.h"
#include "fuzz_seeds.h"

#include "crypto/dcp_rc4.h"
#include "crypto/dcp_sha1.h"

#include <QBuffer>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const FileContainerKeys Keys{QByteArrayLiteral("fixed passphrase"), QByteArrayLiteral("fuzz")};
const QByteArray CheckCharacters = QByteArrayLiteral("\x07\xF0\x33\x81\x5A\x01\xFE\x42");

QByteArray encipher(const QByteArray &key, QByteArray bytes)
{
    TDCP_rc4 rc4;
    rc4.InitStr(key, Sha1Class);
    rc4.Encrypt(bytes.constData(), bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
}

// Tag, word count and header words for plaintext words that begin behind the check block.
QByteArray containerAround(QByteArrayView plaintext)
{
    const QByteArrayView date = plaintext.first(std::min<qsizetype>(plaintext.size(), 8));
    QByteArray dateField = date.toByteArray().leftJustified(8, '\0');
    const QByteArrayView rest = plaintext.sliced(date.size());
    const qsizetype restWords = rest.size() / 2;

    QByteArray words(2 * (FileContainer::MinWordCount + restWords), '\0');
    std::uint32_t sum = 0;
    for (int i = 0; i < FileContainer::CheckLength; ++i) {
        const auto c = std::uint8_t(CheckCharacters[i]);
        sum += c;
        qToLittleEndian<std::uint16_t>(c, words.data() + 4 + 2 * i);
    }
    qToLittleEndian(sum, words.data());
    std::memcpy(words.data() + 2 * FileContainer::MinWordCount, rest.data(), size_t(2 * restWords));

    char count[4];
    qToLittleEndian(std::int32_t(FileContainer::MinWordCount + restWords), count);
    return FileContainer::versionTag() + encipher(Keys.fixed, QByteArray(count, 4)) +
           encipher(Keys.password, words) + encipher(Keys.password, dateField) +
           rest.sliced(2 * restWords).toByteArray(); // an odd byte left over is the body
}

FileHeaderRead readHeader(QByteArray file)
{
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    TDCP_rc4 cipher;
    return readFileContainerHeader(device, cipher, Keys);
}

QByteArray writeHeader(const TDataCrpFile &data)
{
    QByteArray file;
    QBuffer device(&file);
    device.open(QIODevice::WriteOnly);
    TDCP_rc4 cipher;
    writeFileContainerHeader(device, cipher, data, Keys);
    return file;
}

// What the tools do with a header that read: the date shown, the name turned into a file name.
void useHeader(const FileHeaderRead &read)
{
    const QDateTime date = dateTimeFromDataFile(read.data.DataFile);
    if (date.isValid())
        (void)dataFileFromDateTime(date);
    const QString name = safeStoredFileName(read.data.Namefile);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
        name == QLatin1String("."))
        std::abort();
}

void checkRoundTrip(const FileHeaderRead &read)
{
    TDataCrpFile data = read.data;
    data.Test.ArrayContr = CheckCharacters;
    data.Test.CrtContr = 0;
    for (char c : CheckCharacters)
        data.Test.CrtContr += std::uint8_t(c);
    const FileHeaderRead again = readHeader(writeHeader(data));
    if (again.status != FileReadStatus::Ok || again.data.Namefile != read.data.Namefile ||
        again.data.Info != read.data.Info ||
        std::memcmp(&again.data.DataFile, &read.data.DataFile, sizeof(double)) != 0)
        std::abort();
}

QList<QByteArray> seeds()
{
    QList<QByteArray> out;
    const double date = dataFileFromDateTime(QDateTime(QDate(2024, 6, 1), QTime(12, 30)));
    const QList<std::pair<QString, QString>> headers = {
        {QStringLiteral("photo.jpg"), QString()},
        {QStringLiteral("отчёт.docx"), QStringLiteral("June\r\nsecond line")},
        {QString(), QStringLiteral("note only")},
        {QStringLiteral("../../etc/passwd"), QString()},
    };
    for (const auto &[name, note] : headers) {
        TDataCrpFile data;
        data.Test.ArrayContr = CheckCharacters;
        for (char c : CheckCharacters)
            data.Test.CrtContr += std::uint8_t(c);
        data.Namefile = name;
        data.Info = note;
        data.DataFile = date;
        out << writeHeader(data) + QByteArrayLiteral("body bytes");
        // The plaintext form: date, then the words behind the check block.
        char dateField[8];
        qToLittleEndian(std::bit_cast<std::uint64_t>(date), dateField);
        QString text = QLatin1Char('\n') + name;
        if (!note.isEmpty())
            text += QLatin1Char('\n') + note;
        QByteArray words(2 * text.size(), '\0');
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian<std::uint16_t>(text[i].unicode(), words.data() + 2 * i);
        out << QByteArray(dateField, 8) + words;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSeeds::writeIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));

    const FileHeaderRead raw = readHeader(input.toByteArray());
    if (raw.status == FileReadStatus::Ok) {
        if (raw.bodyOffset + raw.bodyBytes != qint64(size))
            std::abort();
        useHeader(raw);
        checkRoundTrip(raw);
    }

    const FileHeaderRead behind = readHeader(containerAround(input));
    if (behind.status != FileReadStatus::Ok)
        std::abort(); // the check block is built to pass
    useHeader(behind);
    checkRoundTrip(behind);
    return 0;
}
