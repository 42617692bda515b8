/*
 * Property tests that feed random passwords, payloads, style names and files through the document
 * container, the style block and the file container, and demand that everything comes back
 * unchanged. Each test hands a lambda to PropertyCases::run, which calls it once per seed with a
 * freshly seeded generator and stops after the first failed case. cleanup() then reports that
 * case's seed so it can be replayed. Code pages are drawn from a fixed list of four numbered pages
 * plus UTF-8. Passwords and style text are converted through the drawn page.
 */
#include "property_cases.h"

#include "document/doc_container.h"
#include "document/style_block.h"
#include "filecrypt/file_transfer.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <bit>
#include <cstring>

namespace {

constexpr int Cases = 40;
// The double-byte pages 932 and 936, where one character may take two bytes, sit next to the
// single-byte pages 1251 and 1252.
const QList<int> CodePages = {1251, 1252, 932, 936, CodePage::Utf8};

// A style name of at most MaxNameLength bytes that the code page holds, so it survives the trip
// through UTF-16 in the block. Never ";", which ends a name there.
QByteArray styleName(QRandomGenerator64 &random, int codePage)
{
    const QString candidates = Gen::text(random, 100).remove(QLatin1Char(';'));
    QByteArray name;
    for (const QChar c : candidates) {
        // Surrogate halves are skipped one at a time, so characters beyond the BMP never enter a
        // name.
        if (c.isSurrogate())
            continue;
        const QByteArray one = CodePage::fromUnicode(QStringView(&c, 1), codePage);
        // A character is kept only if it converts back to itself. One that would push the name
        // past MaxNameLength is skipped, but later, shorter ones may still fit, so the name need
        // not be a prefix of the text.
        if (CodePage::toUnicode(one, codePage) != c || name.size() + one.size() > TAttribFont::MaxNameLength)
            continue;
        name += one;
    }
    return name;
}

DocStyleState randomStyle(QRandomGenerator64 &random, int codePage)
{
    DocStyleState state;
    state.ShowMapDoc = Gen::chance(random, 50);
    state.Type_Doc = Gen::chance(random, 50) ? TType_doc::Crp : TType_doc::CrpTxT;
    for (TAttribFont *style :
         {&state.FntBookMark.GrupFont, &state.FntBookMark.PodGrupFont, &state.FntBookMark.GrItemFont}) {
        style->Name = styleName(random, codePage);
        // The numeric fields take full 32-bit random values, negatives included, and FS takes any
        // byte, so no range is assumed on the way through.
        style->Size = std::int32_t(random.generate());
        style->Color = std::int32_t(random.generate());
        style->BackColor = std::int32_t(random.generate());
        style->Charset = std::int32_t(random.generate());
        style->FS = std::uint8_t(random.generate());
    }
    return state;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A read failure yields a marker rather than empty bytes, so it cannot match an empty payload
    // by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sizes around the 8192-byte cipher calls as well as any other.
QByteArray randomFile(QRandomGenerator64 &random)
{
    if (Gen::chance(random, 30)) {
        // Sizes at, one byte below or one byte above 1 to 4 multiples of 8192, e.g. 16383, 16384
        // or 16385.
        const int size = 8192 * Gen::between(random, 1, 4) + Gen::between(random, -1, 1);
        QByteArray out(size, Qt::Uninitialized);
        for (char &c : out)
            c = char(random.bounded(256));
        return out;
    }
    // Other files are up to 3000 bytes long, or up to 300 000 in one case out of five.
    return Gen::bytes(random, Gen::chance(random, 20) ? 300'000 : 3000);
}

} // namespace

class TestContainerProperties : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { PropertyCases::reportFailure(); }

    // Any password, in or outside the code page, and any payload and styles come back from the
    // document container; an older version keeps its payload and stores no styles.
    void documentContainer()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PropertyCases(Cases).run([&dir](QRandomGenerator64 &random) {
            const int codePage = Gen::pick(random, CodePages);
            const QString password = Gen::anyUnicode(random, 24);
            DocWriteRequest request;
            // anyUnicode may give characters the code page lacks, or even an empty password; the
            // read below converts it with the same passphraseBytes call.
            request.passphrase = CodePage::passphraseBytes(password, codePage);
            request.style = randomStyle(random, codePage);
            const QByteArray payload = Gen::bytes(random, Gen::chance(random, 10) ? 200'000 : 2000);
            request.payload = payload;
            request.codePage = codePage;
            if (Gen::chance(random, 20))
                request.olderVersion = Gen::between(random, 10, DocContainer::LastOlderVersion);

            QByteArray file;
            // Half the cases write into memory; the other half save through saveDocContainer to a
            // real file and read it back.
            if (Gen::chance(random, 50)) {
                QBuffer out(&file);
                QVERIFY(out.open(QIODevice::WriteOnly));
                writeDocContainer(out, request);
            } else {
                const QString path = dir.filePath(QStringLiteral("doc.rtfcrp"));
                const QString error = saveDocContainer(path, request);
                QVERIFY2(error.isEmpty(), qPrintable(error));
                file = readAll(path);
            }

            QBuffer in(&file);
            QVERIFY(in.open(QIODevice::ReadOnly));
            const DocReadResult read =
                readDocContainer(in, CodePage::passphraseBytes(password, codePage), codePage);
            QCOMPARE(int(read.status), int(DocReadStatus::Ok));
            QCOMPARE(read.content.payload, payload);
            if (request.olderVersion) {
                QCOMPARE(read.content.version, request.olderVersion);
            } else {
                QCOMPARE(read.content.version, DocContainer::CurrentVersion);
                QVERIFY(read.content.style == request.style);
            }
        });
    }

    // The style block alone, for names of any length and in any script: what reads is at most
    // MaxNameLength bytes of whole characters, the start of what was stored.
    void styleNamesAreCutAtCharacters()
    {
        PropertyCases(Cases).run([](QRandomGenerator64 &random) {
            const int codePage = Gen::pick(random, CodePages);
            QStringList names;
            for (int i = 0; i < 3; ++i)
                names << Gen::text(random, 120).remove(QLatin1Char(';'));
            // Each name, the last included, ends with «;».
            const QString joined = names.join(QLatin1Char(';')) + QLatin1Char(';');
            // The body is laid out by hand. Byte 0 is zero, offset 1 holds a little-endian 32-bit
            // count of text bytes, and the text follows as UTF-16LE code units from offset 5. The
            // rest is left as zero bytes. Names of up to 120 units can exceed MaxNameLength once
            // converted.
            QByteArray body(1 + 4 + 2 * joined.size() + 12 * 4 + 3, '\0');
            qToLittleEndian(std::uint32_t(2 * joined.size()), body.data() + 1);
            for (qsizetype i = 0; i < joined.size(); ++i)
                qToLittleEndian(joined[i].unicode(), body.data() + 5 + 2 * i);

            DocStyleState state;
            // The test expects the parser to return 1 for every such block.
            QCOMPARE(CreateBookMarkStyle(state, body, codePage), std::uint16_t(1));
            const TAttribFont *styles[] = {&state.FntBookMark.GrupFont, &state.FntBookMark.PodGrupFont,
                                           &state.FntBookMark.GrItemFont};
            for (int i = 0; i < 3; ++i) {
                const QByteArray &name = styles[i]->Name;
                QVERIFY(name.size() <= TAttribFont::MaxNameLength);
                const QByteArray whole = CodePage::fromUnicode(names[i], codePage);
                // If the check fails, the stored name is printed in hex.
                QVERIFY2(whole.startsWith(name), name.toHex().constData());
                // Cut at a character boundary, and only where the next character would not fit.
                qsizetype at = 0;
                qsizetype used = 0;
                qsizetype nextBytes = 0;
                // Walks whole characters, counting a surrogate pair as one, and adds up their
                // encoded sizes while they still fit in the stored name.
                while (at < names[i].size()) {
                    const int units = names[i][at].isHighSurrogate() ? 2 : 1;
                    nextBytes = CodePage::fromUnicode(QStringView(names[i]).mid(at, units), codePage).size();
                    if (used + nextBytes > name.size())
                        break;
                    used += nextBytes;
                    at += units;
                }
                // used equal to the name's size means the cut falls between characters, never
                // inside a multibyte sequence or a pair.
                QCOMPARE(used, name.size());
                // If characters remain, the next one must not have fitted under MaxNameLength, so
                // the name was not cut shorter than needed.
                if (at < names[i].size())
                    QVERIFY(used + nextBytes > TAttribFont::MaxNameLength);
            }

            TDArrayByteTmp block;
            // Serialising and parsing again must give the same state; the parser gets the block
            // without its first four bytes.
            CreateArrayBookMarkStyle(state, block, codePage);
            DocStyleState again;
            QCOMPARE(CreateBookMarkStyle(again, block.sliced(4), codePage), std::uint16_t(1));
            QVERIFY(again == state);
        });
    }

    // Any file, name, note and password through the file container and back.
    void fileContainer()
    {
        // Half as many cases as the other tests, each with its own temporary folder.
        PropertyCases(Cases / 2).run([](QRandomGenerator64 &random) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const int codePage = Gen::pick(random, CodePages);
            const FileContainerKeys keys{CodePage::fromUnicode(Gen::anyUnicode(random, 12), codePage),
                                         CodePage::passphraseBytes(Gen::anyUnicode(random, 24), codePage)};
            const QByteArray content = randomFile(random);
            const QString source = dir.filePath(QStringLiteral("source.bin"));
            QVERIFY(writeAll(source, content));

            // Any 64 random bits are taken as a double, NaN included; NaN never equals itself, so
            // the date is compared bit for bit below.
            const double date = std::bit_cast<double>(random.generate64());
            const TDataCrpFile header =
                makeFileHeader(Gen::anyUnicode(random, 40), Gen::anyUnicode(random, 200), date);
            const QString container = dir.filePath(QStringLiteral("source.crpfls"));
            TransferTask encrypt = beginEncryption(source, container, header, keys);
            runTransfer(encrypt);

            auto file = std::make_unique<QFile>(container);
            QVERIFY(file->open(QIODevice::ReadOnly));
            auto cipher = std::make_unique<T_TDCP_rc4>();
            // The file and cipher used here are then moved into beginDecryption, together with
            // bodyBytes, which must equal the source file's length.
            const FileHeaderRead read = readFileContainerHeader(*file, *cipher, keys);
            QCOMPARE(int(read.status), int(FileReadStatus::Ok));
            QCOMPARE(read.data.Namefile, header.Namefile);
            QCOMPARE(read.data.Info, header.Info);
            QVERIFY(std::memcmp(&read.data.DataFile, &date, sizeof date) == 0);
            QCOMPARE(read.bodyBytes, qint64(content.size()));

            const QString output = dir.filePath(QStringLiteral("restored.bin"));
            TransferTask decrypt =
                beginDecryption(std::move(file), std::move(cipher), read.bodyBytes, output);
            runTransfer(decrypt);
            QCOMPARE(readAll(output), content);
        });
    }
};

QTEST_MAIN(TestContainerProperties)
#include "test_container_properties.moc"
