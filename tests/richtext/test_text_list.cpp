/*
 * Checks how TextList converts between file bytes and editor text. decode picks the encoding from
 * a leading mark, or from whether the bytes form valid UTF-8, and otherwise uses the given code
 * page; it turns CR LF, lone CR and LF into LF. encode writes text back in a chosen encoding with
 * CR LF line ends and the mark that encoding calls for. encodesLosslessly reports whether the code
 * page holds every character. The round-trip test joins the two: decoding and then encoding with
 * the found encoding must return the input bytes.
 */
#include "platform/codepage.h"
#include "richtext/text_list.h"

#include <QTest>

// Declared so TextEncoding values can sit in QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(TextEncoding)

class TestTextList : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        // Empty input has no mark and no multibyte sequence, so it falls to the code page and
        // gives empty text.
        QTest::newRow("empty") << QByteArray() << QString() << TextEncoding::CodePage;
        QTest::newRow("ascii is the code page")
            << QByteArray("plain") << QStringLiteral("plain") << TextEncoding::CodePage;
        QTest::newRow("every line ending")
            << QByteArray("a\r\nb\nc\rd\r\n") << QStringLiteral("a\nb\nc\nd\n") << TextEncoding::CodePage;
        // A CR followed by CR LF gives two line breaks: the lone CR counts once and the pair
        // counts once.
        QTest::newRow("cr before crlf")
            << QByteArray("a\r\r\nb") << QStringLiteral("a\n\nb") << TextEncoding::CodePage;
        QTest::newRow("code page bytes")
            << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << QStringLiteral("Привет") << TextEncoding::CodePage;
        // With no mark, bytes that all form valid UTF-8 are read as UTF-8 rather than through the
        // code page.
        QTest::newRow("valid utf-8 without mark") << QStringLiteral("Привет\r\nмир").toUtf8()
                                                  << QStringLiteral("Привет\nмир") << TextEncoding::Utf8NoBom;
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ёж").toUtf8()
                                    << QStringLiteral("Ёж") << TextEncoding::Utf8Bom;
        // Even a plain ASCII body reports Utf8Bom, so the mark alone decides the encoding here,
        // and it is dropped from the text.
        QTest::newRow("utf-8 mark on ascii")
            << QByteArray("\xEF\xBB\xBFok") << QStringLiteral("ok") << TextEncoding::Utf8Bom;
        QTest::newRow("utf-16le mark") << QByteArray("\xFF\xFE\x16\x04\x0D\x00\x0A\x00\x36\x04", 10)
                                       << QStringLiteral("Ж\nж") << TextEncoding::Utf16LeBom;
        QTest::newRow("utf-16be mark") << QByteArray("\xFE\xFF\x04\x16\x00\x0D\x04\x36", 8)
                                       << QStringLiteral("Ж\nж") << TextEncoding::Utf16BeBom;
        // 0xD0 0x20 looks like the start of a two-byte character but is not one.
        QTest::newRow("utf-8 look-alike is the code page")
            << QByteArray("\xD0 \xD1") << QStringLiteral("Р С") << TextEncoding::CodePage;
        // A multibyte start cut off by the end of the data also rules out UTF-8.
        QTest::newRow("utf-8 cut short is the code page")
            << QByteArray("ab\xD0") << QStringLiteral("abР") << TextEncoding::CodePage;
        // Only the first mark is removed; a second one stays in the text as U+FEFF.
        QTest::newRow("second mark is text")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx") << TextEncoding::Utf8Bom;
    }
    void decode()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        // Every decode row uses the same code page, so only the bytes decide the result.
        const DecodedText decoded = TextList::decode(data, 1251);
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.encoding, encoding);
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("code page, crlf")
            << QStringLiteral("Ж\nz\n") << TextEncoding::CodePage << QByteArray("\xc6\r\nz\r\n");
        // A character missing from the code page becomes '?' instead of failing the encode, as the
        // last character shows.
        QTest::newRow("missing from the code page")
            << QStringLiteral("a€中") << TextEncoding::CodePage << QByteArray("a\x88?");
        QTest::newRow("utf-8 without mark")
            << QStringLiteral("中\n") << TextEncoding::Utf8NoBom << QByteArray("\xE4\xB8\xAD\r\n");
        QTest::newRow("utf-8 mark") << QStringLiteral("a") << TextEncoding::Utf8Bom
                                    << QByteArray("\xEF\xBB\xBF"
                                                  "a");
        QTest::newRow("utf-16le mark") << QStringLiteral("Ж\n") << TextEncoding::Utf16LeBom
                                       << QByteArray("\xFF\xFE\x16\x04\x0D\x00\x0A\x00", 8);
        QTest::newRow("utf-16be mark")
            << QStringLiteral("Ж") << TextEncoding::Utf16BeBom << QByteArray("\xFE\xFF\x04\x16", 4);
        // Empty text still gets its mark, so a saved empty file keeps its encoding.
        QTest::newRow("empty keeps its mark")
            << QString() << TextEncoding::Utf16LeBom << QByteArray("\xFF\xFE");
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, data);
        QCOMPARE(TextList::encode(text, encoding, 1251), data);
    }

    void losslessOnlyWhenTheCodePageHasEveryCharacter()
    {
        // A literal '?' is in the code page, so it does not count as a loss, unlike a '?' written
        // for a missing character.
        QVERIFY(TextList::encodesLosslessly(QStringLiteral("Ёж?\n"), TextEncoding::CodePage, 1251));
        QVERIFY(!TextList::encodesLosslessly(QStringLiteral("Ёж中"), TextEncoding::CodePage, 1251));
        // The same letters fail against code page 1252, so the result depends on the code page as
        // well as on the text.
        QVERIFY(!TextList::encodesLosslessly(QStringLiteral("Ёж"), TextEncoding::CodePage, 1252));
        QVERIFY(TextList::encodesLosslessly(QStringLiteral("中😀"), TextEncoding::Utf8NoBom, 1251));
    }

    // A file written with CR LF comes back byte for byte in whatever encoding it was read.
    void crlfFilesSurviveALoadAndSave_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("code page") << QByteArray("\xcf\xf0\xe8\r\n\r\nend\r\n");
        QTest::newRow("utf-8") << QStringLiteral("Привет\r\n中\r\n").toUtf8();
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("é\r\n").toUtf8();
        // This UTF-16LE row holds a surrogate pair, so the round trip must keep the pair intact.
        QTest::newRow("utf-16le mark") << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE\x0D\x00\x0A\x00", 10);
        QTest::newRow("utf-16be mark") << QByteArray("\xFE\xFF\x04\x16\x00\x0D\x00\x0A", 8);
    }
    void crlfFilesSurviveALoadAndSave()
    {
        QFETCH(QByteArray, data);
        const DecodedText decoded = TextList::decode(data, 1251);
        // decode turns CR LF into LF and encode writes CR LF, so equality holds only for files
        // that use CR LF throughout.
        QCOMPARE(TextList::encode(decoded.text, decoded.encoding, 1251), data);
    }
};

QTEST_GUILESS_MAIN(TestTextList)
#include "test_text_list.moc"
