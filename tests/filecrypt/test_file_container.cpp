/*
 * Checks the file container format by building whole containers and reading them back.
 * writeContainer builds one through makeFileHeader, writeFileContainerHeader and StreamEncrypt.
 * readHeader parses it with readFileContainerHeader and, when the status is Ok, decrypts the body
 * with the same cipher object. The layout test assembles the expected bytes on its own from the
 * textbook RC4 oracle and compares them byte for byte. Other tests alter single bytes or the
 * encrypted word count to reach each FileReadStatus, test the check-block rule by itself, and
 * convert between QDateTime and the day-count double stored in the header.
 */
#include "crypto/stream_rc4.h"
#include "filecrypt/file_container.h"
#include "support/rc4_oracle.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTest>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Key for the word-count field only; the layout test encrypts the header words, the date and the
// body under the password instead.
const QByteArray Fixed = "KelVimrO";
const QByteArray Password = "secret";

// RC4 from the start of the keystream, keyed with the SHA-1 of a passphrase.
QByteArray rc4(const QByteArray &passphrase, const QByteArray &data)
{
    return textbookRc4(QCryptographicHash::hash(passphrase, QCryptographicHash::Sha1), data);
}

// Raw little-endian bytes of any integer, the form the container stores its fields in; used here
// for the word count, every header word and the date's bit pattern.
template <class T> QByteArray littleEndian(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Draws 0, 1, 2, ...: the check characters are the first ones of the table.
class CountingSource : public CheckCharSource
{
public:
    // Ignores the bound it is given, so the header's check characters are Table[0] to Table[7],
    // which layout() rebuilds.
    std::uint32_t draw(std::uint32_t) override { return m_next++; }

private:
    std::uint32_t m_next = 0;
};

// Shared by writeContainer and the layout check, so the eight date bytes before the body are
// known: the raw bits of this double.
constexpr double TestDate = 45413.5; // 2024-05-01 12:00

// A whole container as the program writes it.
QByteArray writeContainer(const QString &name, const QString &note, const QByteArray &body,
                          const QByteArray &password = Password)
{
    // Deterministic draws make the whole container reproducible, which the byte comparison in
    // layout() needs.
    CountingSource draws;
    const TDataCrpFile header = makeFileHeader(name, note, TestDate, draws);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    T_TDCP_rc4 cipher;
    // The header write and StreamEncrypt share one cipher object; the expected layout shows the
    // body encrypted from the start of the password keystream, as the words and the date each are.
    writeFileContainerHeader(out, cipher, header, {Fixed, password});
    QBuffer in;
    in.setData(body);
    in.open(QIODevice::ReadOnly);
    cipher.StreamEncrypt(in, out, quint32(body.size()));
    return out.data();
}

// When body is given and the header is Ok, decrypts exactly bodyBytes more from where the header
// read stopped, with the cipher object that the header read keyed.
FileHeaderRead readHeader(const QByteArray &container, const QByteArray &password = Password,
                          QByteArray *body = nullptr)
{
    QBuffer file;
    file.setData(container);
    file.open(QIODevice::ReadOnly);
    T_TDCP_rc4 cipher;
    FileHeaderRead header = readFileContainerHeader(file, cipher, {Fixed, password});
    if (body && header.status == FileReadStatus::Ok) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        cipher.StreamDecrypt(file, out, quint32(header.bodyBytes));
        *body = out.data();
    }
    return header;
}

QByteArray withWordCount(QByteArray container, qint32 count)
{
    // Puts another count, encrypted under the fixed key from the keystream start, into the four
    // bytes at WordCountOffset, so the reader decrypts exactly count while every other byte stays
    // as written.
    container.replace(FileContainer::WordCountOffset, 4, rc4(Fixed, littleEndian(count)));
    return container;
}

} // namespace

// Lets FileReadStatus serve as a QTest data column.
Q_DECLARE_METATYPE(FileReadStatus)

class TestFileContainer : public QObject
{
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("wordCount");
        QTest::addColumn<int>("bodyOffset");
        // bodyOffset is 9 bytes of tag, 4 of word count, 2 per word and 8 of date: 13 + 2 * 16 + 8
        // = 53. The 16 words are the sum word, the zero word, eight check characters, a newline
        // and the five characters of a.txt.
        QTest::newRow("a.txt, no note") << "a.txt"
                                        << "" << QByteArray("hello") << 16 << 53;
        // A note adds a newline and its two characters: 19 words, so the body starts at 53 + 6 =
        // 59.
        QTest::newRow("note ok") << "a.txt"
                                 << "ok" << QByteArray("hello") << 19 << 59;
        QTest::newRow("empty source") << "a.txt"
                                      << "" << QByteArray() << 16 << 53;
        // Words: 10 for the check block, 1 newline, 9 name characters, then 21 for a newline and a
        // note with two CRLF pairs; the body starts at 21 + 2 * 42 = 105.
        QTest::newRow("three-line note, Cyrillic name")
            << QStringLiteral("отчёт.doc") << QStringLiteral("первая\r\nвторая\r\nthird")
            << QByteArray(3000, 'x') << 11 + 9 + 1 + 21 << 21 + 2 * 42;
    }
    // Byte for byte against an independent assembly of the layout, then read back whole.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, note);
        QFETCH(QByteArray, body);
        QFETCH(int, wordCount);
        QFETCH(int, bodyOffset);

        QByteArray words;
        // Sums the byte values of the characters and wraps at 16 bits, like the stored word.
        quint16 sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += quint8(CheckBlock::Table[i]);
        words += littleEndian(sum) + littleEndian(quint16(0));
        for (int i = 0; i < 8; ++i)
            words += littleEndian(quint16(quint8(CheckBlock::Table[i])));
        // Name and note go in as UTF-16 code units, each after a newline; an empty note adds
        // nothing, not even its newline.
        QString text = QLatin1Char('\n') + name;
        if (!note.isEmpty())
            text += QLatin1Char('\n') + note;
        for (const QChar c : text)
            words += littleEndian(c.unicode());
        // Each piece is encrypted from the keystream start: the count under the fixed key, then
        // the words, the date and the body each on their own under the password.
        const QByteArray expected =
            "CRPFLSv31" + rc4(Fixed, littleEndian(qint32(wordCount))) + rc4(Password, words) +
            rc4(Password, littleEndian(std::bit_cast<quint64>(TestDate))) + rc4(Password, body);

        const QByteArray container = writeContainer(name, note, body);
        QCOMPARE(container.size(), bodyOffset + body.size());
        QCOMPARE(container.toHex(), expected.toHex());

        QByteArray restored;
        const FileHeaderRead header = readHeader(container, Password, &restored);
        QCOMPARE(header.status, FileReadStatus::Ok);
        QCOMPARE(header.wordCount, wordCount);
        QCOMPARE(header.bodyOffset, qint64(bodyOffset));
        QCOMPARE(header.bodyBytes, qint64(body.size()));
        QCOMPARE(header.data.Namefile, name);
        QCOMPARE(header.data.Info, note);
        QCOMPARE(header.data.DataFile, TestDate);
        QCOMPARE(restored, body);
    }

    void readerOutcomes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<FileReadStatus>("status");
        // The 4-byte body puts data after the header, so only the altered field decides the
        // outcome.
        const QByteArray good = writeContainer(QStringLiteral("a.txt"), QString(), "body");
        QByteArray v32 = good, v41 = good;
        // Byte 8 is the last character of the tag and byte 7 the one before it; the expected
        // statuses accept any last digit, while a changed digit before it means another version.
        v32[8] = '2';
        v41[7] = '4';
        QTest::newRow("intact") << good << FileReadStatus::Ok;
        QTest::newRow("tag ending in 32") << v32 << FileReadStatus::Ok;
        QTest::newRow("eighth byte 4") << v41 << FileReadStatus::OtherVersion;
        QTest::newRow("document container")
            << QByteArray("CRPDOCv35").append(good.mid(9)) << FileReadStatus::NotContainer;
        QTest::newRow("shorter than the magic") << QByteArray("CRPFLS") << FileReadStatus::NotContainer;
        QTest::newRow("empty") << QByteArray() << FileReadStatus::NotContainer;
        // The tag alone passes the magic check, but no word count follows it.
        QTest::newRow("tag only") << QByteArray("CRPFLSv31") << FileReadStatus::ReadFailure;
        // Nine is below the ten words the check block alone takes up; like 0, a negative value and
        // the largest value, it ends as ReadFailure and not WrongPassword.
        QTest::newRow("N 9") << withWordCount(good, 9) << FileReadStatus::ReadFailure;
        QTest::newRow("N 0") << withWordCount(good, 0) << FileReadStatus::ReadFailure;
        QTest::newRow("N negative") << withWordCount(good, -5) << FileReadStatus::ReadFailure;
        QTest::newRow("N huge") << withWordCount(good, std::numeric_limits<qint32>::max())
                                << FileReadStatus::ReadFailure;
        // With an empty body the container ends right after the date, so dropping one byte cuts
        // into the header itself.
        QTest::newRow("header cut short") << writeContainer(QStringLiteral("a.txt"), QString(), {}).chopped(1)
                                          << FileReadStatus::ReadFailure;
        // Words start at offset 13 (9 of tag, 4 of count), so byte 15 lies inside the encrypted
        // check block, and the damage reads as a wrong password.
        QTest::newRow("check block damaged")
            << QByteArray(good).replace(15, 1, "\x55") << FileReadStatus::WrongPassword;
    }
    void readerOutcomes()
    {
        QFETCH(QByteArray, file);
        QFETCH(FileReadStatus, status);
        QCOMPARE(readHeader(file).status, status);
    }

    // The word count depends on the fixed key only, so it comes out right with a wrong password.
    void wrongPasswordStillGivesWordCount()
    {
        const FileHeaderRead header =
            readHeader(writeContainer(QStringLiteral("a.txt"), QStringLiteral("ok"), "x"), "wrong");
        QCOMPARE(header.status, FileReadStatus::WrongPassword);
        // 19 words: ten check words, a newline and a.txt, a newline and ok. The name stays empty
        // because the check failed.
        QCOMPARE(header.wordCount, 19);
        QVERIFY(header.data.Namefile.isEmpty());
    }

    void sameFileTwiceDiffersOnlyInHeader()
    {
        const QByteArray body(20000, 'b');
        const QByteArray first = writeContainer(QStringLiteral("a.txt"), QString(), body);
        // Random check characters change the encrypted words, but the same name and note keep 16
        // words and the body at 53, and from there on the ciphertext must be identical.
        CheckCharSource &system = systemCheckCharSource();
        TDataCrpFile header = makeFileHeader(QStringLiteral("a.txt"), QString(), TestDate, system);
        QBuffer out, in;
        out.open(QIODevice::WriteOnly);
        in.setData(body);
        in.open(QIODevice::ReadOnly);
        T_TDCP_rc4 cipher;
        writeFileContainerHeader(out, cipher, header, {Fixed, Password});
        cipher.StreamEncrypt(in, out, quint32(body.size()));
        QCOMPARE(out.data().mid(53), first.mid(53));
    }

    void checkBlock_data()
    {
        QTest::addColumn<TDArrayWordTmp>("words");
        QTest::addColumn<bool>("intact");
        // 36 is 1 + 2 + ... + 8, the sum of the eight check words after the zero word; the
        // trailing 10 stands for a newline of text.
        QTest::newRow("intact") << TDArrayWordTmp{36, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10} << true;
        QTest::newRow("sum off by one") << TDArrayWordTmp{37, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10} << false;
        // 8 * 8192 = 65536 wraps to 0 in 16 bits and so matches the first word; the second word is
        // 1 here and the block is still expected to pass.
        QTest::newRow("sum above 16 bits")
            << TDArrayWordTmp{0, 1, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192} << true;
        QTest::newRow("nine words") << TDArrayWordTmp{0, 0, 0, 0, 0, 0, 0, 0, 0} << false;
    }
    void checkBlock()
    {
        QFETCH(TDArrayWordTmp, words);
        QFETCH(bool, intact);
        QCOMPARE(ProverkaPasswordFile(words), intact);
    }

    void dates_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<double>("value");
        // Values count days from this epoch, and the fraction is the time of day, so noon adds .5.
        QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("1900-01-01") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
        QTest::newRow("2024-05-01 noon") << QDateTime(QDate(2024, 5, 1), QTime(12, 0)) << 45413.5;
        // Before the epoch the whole part still names the day and the fraction's size the time, so
        // 06:00 on the day before gives -1.25, not -0.75.
        QTest::newRow("before the epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
        // A quarter second is 0.25 / 86400 of a day; the 1e-9 tolerance in dates() is far smaller,
        // and the reverse conversion must keep the milliseconds.
        QTest::newRow("a quarter second")
            << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 250)) << 36526.0 + 0.25 / 86400;
    }
    void dates()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(double, value);
        QVERIFY(std::fabs(dataFileFromDateTime(dateTime) - value) < 1e-9);
        QCOMPARE(dateTimeFromDataFile(value), dateTime);
    }

    void datesNoCalendarMatches()
    {
        // NaN and values far outside the calendar must give an invalid QDateTime rather than some
        // wrapped date.
        QVERIFY(!dateTimeFromDataFile(std::nan("")).isValid());
        QVERIFY(!dateTimeFromDataFile(1e300).isValid());
        QVERIFY(!dateTimeFromDataFile(-1e7).isValid());
        QCOMPARE(dateTimeFromDataFile(2958465.5).date(), QDate(9999, 12, 31));
    }
};

QTEST_GUILESS_MAIN(TestFileContainer)
#include "test_file_container.moc"
