/*
 * Exercises the encrypted document container byte by byte: a version tag, a 16-byte check block
 * built from table characters, a style block of fonts and flags, and the payload. Fields are
 * enciphered with a TDCP_rc4 keyed by SHA-1 of the passphrase's code-page bytes, and the tests
 * re-decipher fields on their own to pin where each keystream starts and that the payload goes in
 * 8192-byte calls. FixedDraws replaces random check characters so the output can be reproduced.
 * write, request and read wrap writeDocContainer and readDocContainer around in-memory buffers,
 * and the reader slots map damaged, foreign, newer or wrongly keyed files to a DocReadStatus.
 */
#include "crypto/dcp_rc4.h"
#include "crypto/dcp_sha1.h"
#include "document/check_block.h"
#include "document/doc_container.h"
#include "document/style_block.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTest>
#include <QtEndian>

namespace {

// Draws the given table positions in turn.
class FixedDraws final : public CheckCharSource
{
public:
    explicit FixedDraws(QList<quint32> positions) : m_positions(std::move(positions)) {}
    // Hands out the listed positions in order and wraps round, so {5} yields 5 on every draw. The
    // list must not be empty, or the modulo divides by zero.
    std::uint32_t draw(std::uint32_t bound) override
    {
        const quint32 position = m_positions.at(m_next++ % m_positions.size());
        // bound is the table length the caller draws from. A listed position at or past it trips
        // this assertion in debug builds.
        Q_ASSERT(position < bound);
        return position;
    }

private:
    QList<quint32> m_positions;
    qsizetype m_next = 0;
};

// The key material is the 1251 bytes of the word. russianPasswordKeyedByItsCodePageBytes shows
// that the UTF-8 bytes of the same word fail.
const QByteArray Passphrase = CodePage::fromUnicode(u"пароль", 1251);

// The braced list takes the values in the order name, color, charset, size, fs, back, which
// differs from the parameter order.
TAttribFont style(const char *name, int size, int color, int back, int charset, quint8 fs)
{
    return {QByteArray(name), color, charset, size, fs, back};
}

// The three fonts get distinct sizes, colours, backgrounds, charsets and styles, so a field
// written to the wrong slot shows up in a comparison. The third name is raw 1251 bytes rather than
// ASCII.
DocStyleState sampleStyles()
{
    DocStyleState s;
    s.FntBookMark.GrupFont = style("Arial", 14, 0x0000FF, 0x00FFFF, 204, FontStyle::Bold);
    s.FntBookMark.PodGrupFont = style("Times", 12, 0x00FF00, 0, 0, FontStyle::Italic | FontStyle::Underline);
    s.FntBookMark.GrItemFont = style("\xcc\xee\xe9", 10, -1, 0x123456, 1, FontStyle::StrikeOut);
    s.ShowMapDoc = true;
    s.Type_Doc = TType_doc::Crp;
    return s;
}

// The default draws {0, 1, 2} give a fixed check block; tests that compare check blocks pass their
// own draws.
QByteArray write(const DocWriteRequest &request, QList<quint32> draws = {0, 1, 2})
{
    FixedDraws source(std::move(draws));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    writeDocContainer(out, request, source);
    return bytes;
}

// olderVersion 0 asks for the current structure with a style block. A nonzero value asks for that
// older tag, and roundTrip shows such files carry no style block.
DocWriteRequest request(QByteArrayView payload, const DocStyleState &styles = {}, int olderVersion = 0)
{
    DocWriteRequest r;
    r.passphrase = Passphrase;
    r.style = styles;
    r.payload = payload;
    r.codePage = 1251;
    r.olderVersion = olderVersion;
    return r;
}

// bytes is taken by value because QBuffer needs a non-const QByteArray to wrap. The code page
// passed to the reader is fixed at 1251.
DocReadResult read(QByteArray bytes, const QByteArray &passphrase = Passphrase)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return readDocContainer(in, passphrase, 1251);
}

// An independent reading of a field: a fresh cipher keyed with SHA-1 of the passphrase, one call.
QByteArray decipherField(QByteArray field)
{
    const QByteArray key = QCryptographicHash::hash(Passphrase, QCryptographicHash::Sha1);
    TDCP_rc4 rc4;
    // 160 is the key length in bits, the size of the 20-byte SHA-1 digest.
    rc4.Init(key.constData(), 160);
    // Deciphers in place in a single call from the start of the keystream.
    rc4.Decrypt(field.constData(), field.data(), quint32(field.size()));
    return field;
}

QByteArray textPayload(int size)
{
    // The letters cycle from a to z, so a wrong keystream position shows as wrong letters.
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + i % 26);
    return data;
}

} // namespace

// Lets DocReadStatus serve as a QFETCH column in readerOutcomes_data.
Q_DECLARE_METATYPE(DocReadStatus)

class TestDocContainer : public QObject
{
    Q_OBJECT

private slots:
    void checkCharacterTable()
    {
        // The table has 76 characters, exactly two of them '^', all printable ASCII from '!' to
        // '~'. So no space or control byte can enter a check block.
        QCOMPARE(CheckBlock::TableLength, 76u);
        const QByteArray table(CheckBlock::Table);
        QCOMPARE(table.count('^'), 2);
        for (char c : table)
            QVERIFY(c >= 33 && c <= 126);
    }

    void checkBlockMadeAndSerialised()
    {
        // Draws 0, 75 and 44 pick 'a', 'Z' and '^', repeated for 12 characters. The sum is 4 × (97
        // + 90 + 94) = 1124.
        FixedDraws draws({0, 75, 44});
        const TPassContrCrpFile block = CreateDocPassword(12, draws);
        QCOMPARE(block.ArrayContr, QByteArray("aZ^aZ^aZ^aZ^"));
        QCOMPARE(block.CrtContr, 4u * ('a' + 'Z' + '^'));
        QVERIFY(ProverkaPasswordDoc(block));

        TDArrayByteTmp bytes;
        // The serialised block is 16 bytes: the sum as a 4-byte little-endian number, then the 12
        // characters.
        QCOMPARE(CreateArrayPassContr(block, bytes), 16);
        QCOMPARE(bytes.left(4), QByteArray::fromHex("64040000")); // 1124, least significant byte first
        QCOMPARE(bytes.mid(4), block.ArrayContr);

        TPassContrCrpFile parsed;
        CreatePassContr(bytes, parsed);
        QCOMPARE(parsed.CrtContr, block.CrtContr);
        QCOMPARE(parsed.ArrayContr, block.ArrayContr);
        // Changing one character no longer matches the stored sum, so the block fails the check.
        parsed.ArrayContr[0] = 'b';
        QVERIFY(!ProverkaPasswordDoc(parsed));
    }

    void styleBlockLayout()
    {
        const DocStyleState styles = sampleStyles();
        TDArrayByteTmp block;
        // Names "Arial;Times;Мой;" are 16 characters: T = 32, L = 88, the block 92 bytes.
        QCOMPARE(CreateArrayBookMarkStyle(styles, block, 1251), 92u);
        QCOMPARE(qFromLittleEndian<quint32>(block.constData()), 88u);
        // Offset 4 is the flags byte: the Crp type bit 0x80 (see styleFlagsSetType) plus 0x01,
        // which is set here along with ShowMapDoc.
        QCOMPARE(quint8(block[4]), quint8(0x81));
        QCOMPARE(qFromLittleEndian<quint32>(block.constData() + 5), 32u);
        QCOMPARE(QStringView(reinterpret_cast<const char16_t *>(block.constData() + 9), 16),
                 QStringLiteral("Arial;Times;Мой;"));
        // The fixed fields start after the names, at 9 + 32 = 41. They are twelve 4-byte signed
        // values: three sizes, three colours, three backgrounds and three charsets, each group in
        // font order.
        const char *fields = block.constData() + 41;
        const qint32 expected[12] = {14, 12, 10, 0x0000FF, 0x00FF00, -1, 0x00FFFF, 0, 0x123456, 204, 0, 1};
        for (int i = 0; i < 12; ++i)
            QCOMPARE(qFromLittleEndian<qint32>(fields + 4 * i), expected[i]);
        // Bytes 89 to 91 (41 + 48 = 89) are the font styles in the same order: Bold 0x01,
        // Italic|Underline 0x06, StrikeOut 0x08. This ends the block at 92.
        QCOMPARE(block.mid(89), QByteArray("\x01\x06\x08"));

        // Starting from a different state shows that every field, the flags included, came from
        // the block.
        DocStyleState back{{}, false, TType_doc::None};
        // The reader takes the body without its 4-byte length and returns 1 on success.
        QCOMPARE(CreateBookMarkStyle(back, block.mid(4), 1251), 1);
        QCOMPARE(back, styles);
    }

    // Crp, CrpTxT, Rtf and TxT each write one flag bit, stepping from 0x80 down to 0x10.
    void styleFlagsSetType_data()
    {
        QTest::addColumn<TType_doc>("written");
        QTest::addColumn<int>("flags");
        QTest::addColumn<TType_doc>("read");
        QTest::newRow("Crp") << TType_doc::Crp << 0x80 << TType_doc::Crp;
        QTest::newRow("CrpTxT") << TType_doc::CrpTxT << 0x40 << TType_doc::CrpTxT;
        QTest::newRow("Rtf") << TType_doc::Rtf << 0x20 << TType_doc::Rtf;
        QTest::newRow("TxT") << TType_doc::TxT << 0x10 << TType_doc::TxT;
        // No type bit: the window keeps the type it had (TxT here).
        QTest::newRow("New") << TType_doc::New << 0x00 << TType_doc::TxT;
        QTest::newRow("None") << TType_doc::None << 0x00 << TType_doc::TxT;
    }
    void styleFlagsSetType()
    {
        QFETCH(TType_doc, written);
        QFETCH(int, flags);
        QFETCH(TType_doc, read);
        TDArrayByteTmp block;
        CreateArrayBookMarkStyle({{}, false, written}, block, 1251);
        QCOMPARE(int(quint8(block[4])), flags);
        // The window starts with ShowMapDoc set. A written state with it clear must clear it on
        // reading.
        DocStyleState window{{}, true, TType_doc::TxT};
        QCOMPARE(CreateBookMarkStyle(window, block.mid(4), 1251), 1);
        QCOMPARE(window.Type_Doc, read);
        QVERIFY(!window.ShowMapDoc);
    }

    void styleNamesOfSeventyCharacters()
    {
        // Seventy-character names, one of them made entirely of non-ASCII 1251 bytes, must survive
        // a full write and read.
        DocStyleState styles;
        styles.FntBookMark.GrupFont.Name = QByteArray(70, '\xe6'); // "ж" x 70 in 1251
        styles.FntBookMark.GrItemFont.Name = QByteArray("x").repeated(70);
        const DocReadResult result = read(write(request("t", styles)));
        QCOMPARE(result.status, DocReadStatus::Ok);
        QCOMPARE(result.content.style.FntBookMark, styles.FntBookMark);
    }

    void styleNamesWithoutSeparators()
    {
        // Flags, T = 4 ("ab" without ";"), then the fixed fields.
        QByteArray body =
            QByteArray::fromHex("00") + QByteArray::fromHex("04000000") + QByteArray("a\0b\0", 4);
        // The 51 zero bytes are the twelve 4-byte fields plus the three style bytes. With no ';'
        // in the names, all three names are emptied rather than kept, and the read still succeeds.
        body += QByteArray(51, '\0');
        DocStyleState state = sampleStyles();
        QCOMPARE(CreateBookMarkStyle(state, body, 1251), 1);
        QVERIFY(state.FntBookMark.GrupFont.Name.isEmpty());
        QVERIFY(state.FntBookMark.PodGrupFont.Name.isEmpty());
        QVERIFY(state.FntBookMark.GrItemFont.Name.isEmpty());
    }

    // Each body is too short for what it announces: shorter than the 5 bytes of flags and name
    // length, 50 fixed bytes where 51 are needed, or a name length of 0x7FFFFFFF. The reader then
    // returns 0 and leaves the state exactly as it was.
    void styleBodyTooShortChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no names length") << QByteArray(3, '\0');
        QTest::newRow("fields cut") << QByteArray(5 + 50, '\0');
        QTest::newRow("names length beyond the body")
            << QByteArray::fromHex("00ffffff7f") + QByteArray(60, '\0');
    }
    void styleBodyTooShortChangesNothing()
    {
        QFETCH(QByteArray, body);
        DocStyleState state = sampleStyles();
        QCOMPARE(CreateBookMarkStyle(state, body, 1251), 0);
        QCOMPARE(state, sampleStyles());
    }

    void containerLayoutIsByteExact()
    {
        const QByteArray payload = textPayload(20000);
        // Draws {5} make all twelve check characters the same, so the whole check block is known
        // in advance.
        const QByteArray bytes = write(request(payload, sampleStyles()), {5});
        // These are the ASCII bytes of "CRPDOCv35", as strToArrayByte confirms.
        QCOMPARE(bytes.left(9), QByteArray::fromHex("435250444f43763335"));

        // Check block: 12 times table position 5 ('1'), its sum, one call from the keystream start.
        const QByteArray check = decipherField(bytes.mid(9, 16));
        // The sum is 12 × 49 = 588 = 0x24C, written little-endian, followed by the twelve
        // characters.
        QCOMPARE(check, QByteArray::fromHex("4c020000") + QByteArray(12, '1'));

        // Style length and body: each a call of its own from the keystream start.
        TDArrayByteTmp block;
        CreateArrayBookMarkStyle(sampleStyles(), block, 1251);
        // A fresh cipher per field works only because the writer restarts the keystream for each
        // field. The 88-byte body is the 92-byte block minus its length.
        QCOMPARE(decipherField(bytes.mid(25, 4)), block.left(4));
        QCOMPARE(decipherField(bytes.mid(29, 88)), block.mid(4));

        // Payload: 8192-byte calls counted from its first byte, no Reset between them.
        const qsizetype payloadStart = 9 + 16 + 92;
        QCOMPARE(bytes.size(), payloadStart + payload.size());
        const QByteArray key = QCryptographicHash::hash(Passphrase, QCryptographicHash::Sha1);
        TDCP_rc4 rc4;
        rc4.Init(key.constData(), 160);
        QByteArray sealed = bytes.mid(payloadStart);
        // The 20000 bytes are two full 8192-byte calls and one of 3616, with the same cipher
        // object carrying on between them.
        for (qsizetype at = 0; at < sealed.size(); at += 8192) {
            const auto n = quint32(std::min<qsizetype>(8192, sealed.size() - at));
            rc4.Decrypt(sealed.constData() + at, sealed.data() + at, n);
        }
        QCOMPARE(sealed, payload);
        // One call over the whole payload restores only the first piece.
        const QByteArray oneCall = decipherField(bytes.mid(payloadStart));
        QCOMPARE(oneCall.left(8192), payload.left(8192));
        QVERIFY(oneCall.mid(8192) != payload.mid(8192));
    }

    void russianPasswordKeyedByItsCodePageBytes()
    {
        // The key is SHA-1 of the cp1251 bytes EF E0 F0 EE EB FC, not of UTF-8 or UTF-16.
        const QByteArray bytes = write(request("x"));
        const QByteArray key =
            QCryptographicHash::hash(QByteArray("\xef\xe0\xf0\xee\xeb\xfc"), QCryptographicHash::Sha1);
        TDCP_rc4 rc4;
        rc4.Init(key.constData(), 160);
        QByteArray check = bytes.mid(9, 16);
        rc4.Decrypt(check.constData(), check.data(), 16);
        TPassContrCrpFile block;
        CreatePassContr(check, block);
        QVERIFY(ProverkaPasswordDoc(block));
        // Reading with the 1251 bytes succeeds, while the UTF-8 bytes of the same word fail as a
        // wrong password.
        QCOMPARE(read(bytes, CodePage::fromUnicode(u"пароль", 1251)).status, DocReadStatus::Ok);
        QCOMPARE(read(bytes, QStringLiteral("пароль").toUtf8()).status, DocReadStatus::WrongPassword);
    }

    void roundTrip_data()
    {
        // Sizes 8192 and 8193 sit exactly on, and just past, one cipher piece. The empty row
        // leaves nothing after the style block, and nonzero olderVersion rows write an older tag.
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("olderVersion");
        QTest::newRow("rtf") << QByteArray("{\\rtf1\\ansi hello}") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("exactly one piece") << textPayload(8192) << 0;
        QTest::newRow("a piece and a byte") << textPayload(8193) << 0;
        QTest::newRow("older structure 31") << textPayload(9000) << 31;
        QTest::newRow("older structure 10") << QByteArray("old") << 10;
    }
    void roundTrip()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, olderVersion);
        const DocStyleState styles = sampleStyles();
        const QByteArray bytes = write(request(payload, styles, olderVersion));
        const DocReadResult result = read(bytes);
        QCOMPARE(result.status, DocReadStatus::Ok);
        QCOMPARE(result.content.payload, payload);
        if (olderVersion) {
            QCOMPARE(bytes.left(9), DocContainer::versionTag(olderVersion).toLatin1());
            QCOMPARE(bytes.size(), 25 + payload.size()); // no style block: payload at offset 25
            QCOMPARE(result.content.version, olderVersion);
            // With no style block in older files, the style type stays None.
            QCOMPARE(result.content.style.Type_Doc, TType_doc::None);
        } else {
            QCOMPARE(result.content.version, 35);
            QCOMPARE(result.content.style, styles);
        }
    }

    void emptyTextEndsAfterStyleBlock()
    {
        DocStyleState styles;
        styles.Type_Doc = TType_doc::CrpTxT;
        const QByteArray bytes = write(request({}, styles));
        // The 6 name bytes are ";;;" in UTF-16. The other 60 are 4 length + 1 flags + 4 name
        // length + 48 fixed + 3 style bytes.
        QCOMPARE(bytes.size(), 9 + 16 + 60 + 6); // names ";;;" are 3 characters
        const DocReadResult result = read(bytes);
        QCOMPARE(result.status, DocReadStatus::Ok);
        QVERIFY(result.content.payload.isEmpty());
        QCOMPARE(result.content.style.Type_Doc, TType_doc::CrpTxT);
    }

    void savedTwiceDiffersOnlyInCheckBlock()
    {
        const QByteArray first = write(request("same text", sampleStyles()), {1, 2, 3});
        const QByteArray second = write(request("same text", sampleStyles()), {4, 5, 6});
        QCOMPARE(first.size(), second.size());
        // Only the check block depends on the draws. Every later field starts from the keystream
        // start with the same key, so the tag, style block and payload are byte-identical.
        QVERIFY(first.mid(9, 16) != second.mid(9, 16));
        QCOMPARE(first.left(9), second.left(9));
        QCOMPARE(first.mid(25), second.mid(25));
    }

    void readerOutcomes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("passphrase");
        QTest::addColumn<DocReadStatus>("status");
        const QByteArray good = write(request("payload", sampleStyles()));
        // A file too short for the magic, or with another magic, is not a container at all. A file
        // starting with "CRPDOCv" is treated as a container even when nothing follows.
        QTest::newRow("empty file") << QByteArray() << Passphrase << DocReadStatus::NotContainer;
        QTest::newRow("shorter than the magic")
            << QByteArray("CRPDO") << Passphrase << DocReadStatus::NotContainer;
        QTest::newRow("other magic") << QByteArray("CRPFLSv31").append(40, 'x') << Passphrase
                                     << DocReadStatus::NotContainer;
        QTest::newRow("magic alone") << QByteArray("CRPDOCv") << Passphrase
                                     << DocReadStatus::DamagedStructure;
        QTest::newRow("version not a number")
            << QByteArray("CRPDOCv3x").append(40, 'x') << Passphrase << DocReadStatus::DamagedStructure;
        // Version 36 and above is refused as newer before anything past the tag is looked at, even
        // when no bytes follow it.
        QTest::newRow("version 36") << QByteArray("CRPDOCv36").append(40, 'x') << Passphrase
                                    << DocReadStatus::NewerVersion;
        QTest::newRow("version 99") << QByteArray("CRPDOCv99") << Passphrase << DocReadStatus::NewerVersion;
        // 17 bytes end inside the 25 bytes of tag and check block, so the structure is damaged
        // whatever the password.
        QTest::newRow("17 bytes, before the password")
            << good.left(17) << QByteArray("any") << DocReadStatus::DamagedStructure;
        // 34 bytes hold the check block and style length but cut the style body. The password is
        // checked first, so a wrong one gives WrongPassword and the right one gives damage after
        // the password.
        QTest::newRow("34 bytes, after the password")
            << good.left(34) << Passphrase << DocReadStatus::DamagedAfterPassword;
        QTest::newRow("34 bytes, wrong password")
            << good.left(34) << QByteArray("wrong") << DocReadStatus::WrongPassword;
        QTest::newRow("wrong password") << good << QByteArray("wrong") << DocReadStatus::WrongPassword;
        QTest::newRow("style block cut")
            << good.left(60) << Passphrase << DocReadStatus::DamagedAfterPassword;
        QTest::newRow("whole") << good << Passphrase << DocReadStatus::Ok;
    }
    void readerOutcomes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, passphrase);
        QFETCH(DocReadStatus, status);
        QCOMPARE(read(file, passphrase).status, status);
    }

    void hostileLengthIsDamageNotAllocation()
    {
        // A style length of 0xFFFFFFF0 enciphered under the right key: the reader must refuse it
        // from the file's size instead of allocating 4 GiB.
        QByteArray bytes = write(request("text", sampleStyles()));
        // Deciphering four zero bytes gives the first four keystream bytes. XOR with them
        // enciphers the hostile length as the writer would at offset 25.
        const QByteArray keystream = decipherField(QByteArray(4, '\0'));
        // This is 0xFFFFFFF0 in little-endian order.
        QByteArray hostile = QByteArray::fromHex("f0ffffff");
        for (int i = 0; i < 4; ++i)
            hostile[i] = char(hostile[i] ^ keystream[i]);
        bytes.replace(25, 4, hostile);
        QCOMPARE(read(bytes).status, DocReadStatus::DamagedAfterPassword);
    }

    void olderVersionWithoutStyleBlockStillReadsShortFiles()
    {
        // Versions 31 and lower have no length test: a tag with a bare check block is an empty text.
        const QByteArray bytes = write(request({}, {}, 31));
        // The tag plus the check block alone make 9 + 16 = 25 bytes.
        QCOMPARE(bytes.size(), 25);
        const DocReadResult result = read(bytes);
        QCOMPARE(result.status, DocReadStatus::Ok);
        QVERIFY(result.content.payload.isEmpty());
    }

    void writerRefusesBadOlderVersion()
    {
        // 5 and 32 are refused, while roundTrip writes 10 and 31.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, write(request("x", {}, 5)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, write(request("x", {}, 32)));
    }

    void strToArrayByte()
    {
        // A 9-byte array takes the nine characters as bytes. A shorter array is left untouched
        // rather than partly filled.
        TDArrayByteTmp exact(9, '\0');
        StrToArrayByte(QStringLiteral("CRPDOCv35"), exact);
        QCOMPARE(exact, QByteArray::fromHex("435250444f43763335"));
        TDArrayByteTmp shorter(3, 'z');
        StrToArrayByte(QStringLiteral("CRPDOCv35"), shorter);
        QCOMPARE(shorter, QByteArray("zzz"));
    }
};

// Runs without a GUI application; only buffers and ciphers are involved.
QTEST_GUILESS_MAIN(TestDocContainer)
#include "test_doc_container.moc"
