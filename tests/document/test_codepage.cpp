/*
 * Checks CodePage conversions between Unicode text and code-page bytes in both directions. Fixed
 * rows give exact bytes or text for single-byte, double-byte and UTF-8 pages, including unmappable
 * characters, surrogates, undefined bytes and letters held back for combining marks. On Unix, long
 * random text is also compared with a reference that iconv builds one character at a time, so a
 * conversion that works in chunks must agree with converting each character alone. Further slots
 * cover long input, unsupported pages (which throw std::invalid_argument) and which pages count as
 * ANSI candidates.
 */
#include "platform/codepage.h"

#include <QRandomGenerator>
#include <QTest>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <iconv.h>

namespace {

// One character at a time through iconv, "?" where it fails: what a conversion must give
// however it gets there.
QByteArray oneByOne(QStringView text, const char *name)
{
    // The source encoding is UTF-16LE because the loop hands iconv the string's own 16-bit units
    // as raw bytes, two per unit.
    iconv_t cd = iconv_open(name, "UTF-16LE");
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype units = 1;
        // A high surrogate followed by a low one is one character of two units. A lone half, or a
        // high half at the very end, goes to iconv by itself as one unit.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            units = 2;
        // This is room for the output of one character. If the output did not fit, iconv would
        // fail and the character would become "?".
        char buffer[32];
        // iconv takes a non-const char** for its input even though it only reads through it, hence
        // the cast.
        auto *in = const_cast<char *>(reinterpret_cast<const char *>(text.utf16() + i));
        size_t inLeft = size_t(units) * 2;
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        // Resets the converter before each character, so no shift state or held-back letter from
        // the previous character leaks into this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // The second call, with no input, flushes anything the converter still holds, such as a
        // base letter that pages like 1255 keep back for a possible combining mark. Without it,
        // that letter would be lost. If either call fails, the whole character turns into "?".
        const bool ok = iconv(cd, &in, &inLeft, &dst, &dstLeft) != size_t(-1) &&
                        iconv(cd, nullptr, nullptr, &dst, &dstLeft) != size_t(-1);
        out.append(ok ? QByteArray(buffer, dst - buffer) : QByteArray("?"));
        // Skips the low half of a pair that was already converted together with its high half.
        i += units - 1;
    }
    iconv_close(cd);
    return out;
}

} // namespace
#endif

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the text, the code page and the exact bytes expected. Unmappable characters
    // become one "?" per character, so a surrogate pair yields a single "?" and a lone surrogate
    // yields its own.
    void toBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc") << 1251 << QByteArray("abc");
        QTest::newRow("russian in 1251")
            << QStringLiteral("пароль") << 1251 << QByteArray("\xef\xe0\xf0\xee\xeb\xfc");
        QTest::newRow("russian in 1252 is unmappable")
            << QStringLiteral("пароль") << 1252 << QByteArray("??????");
        QTest::newRow("euro in 1252") << QStringLiteral("€") << 1252 << QByteArray("\x80");
        QTest::newRow("emoji is one ?") << QStringLiteral("a\U0001F600b") << 1251 << QByteArray("a?b");
        QTest::newRow("lone surrogate")
            << QString(QChar(0xD800)) + QLatin1Char('x') << 1251 << QByteArray("?x");
        QTest::newRow("japanese in 932") << QStringLiteral("日本") << 932 << QByteArray("\x93\xfa\x96\x7b");
        // CodePage::Utf8 is passed like any numeric page and gives plain UTF-8 bytes.
        QTest::newRow("utf-8") << QStringLiteral("ж") << CodePage::Utf8 << QByteArray("\xd0\xb6");
        QTest::newRow("empty") << QString() << 1251 << QByteArray();
    }
    void toBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, codePage);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CodePage::fromUnicode(text, codePage), bytes);
    }

    // Decoding rows: a byte the page leaves undefined, and a double-byte lead byte with nothing
    // after it, each become U+FFFD.
    void fromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::newRow("1251") << QByteArray("\xef\xe0\xf0\xee\xeb\xfc") << 1251 << QStringLiteral("пароль");
        QTest::newRow("undefined byte of 1251") << QByteArray("a\x98z") << 1251 << QStringLiteral("a\uFFFDz");
        QTest::newRow("932 pair") << QByteArray("\x93\xfa") << 932 << QStringLiteral("日");
        QTest::newRow("932 cut lead byte") << QByteArray("x\x93") << 932 << QStringLiteral("x\uFFFD");
        QTest::newRow("mac roman") << QByteArray("\x8a") << 10000 << QStringLiteral("ä");
        // These code pages hold a base letter back for a combining mark that may follow.
        QTest::newRow("1255 last letter") << QByteArray("\xe0\xe1\xe2") << 1255 << QStringLiteral("אבג");
        // Together with the row above: a held-back letter must still come out when the input ends,
        // whether it is the last of several letters or the only byte.
        QTest::newRow("1255 one letter") << QByteArray("\xe0") << 1255 << QStringLiteral("א");
        QTest::newRow("1258 ascii") << QByteArray("A") << 1258 << QStringLiteral("A");
        // A held letter is written out ahead of the replacement character for the bad byte after
        // it, not dropped.
        QTest::newRow("1255 letter before a bad byte")
            << QByteArray("\xe0\xff") << 1255 << QStringLiteral("א\uFFFD");
    }
    void fromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QCOMPARE(CodePage::toUnicode(bytes, codePage), text);
    }

#ifdef Q_OS_UNIX
    // Mixed text of every kind of unit (letters of the page, letters it lacks, double-byte
    // characters, decomposable ones, surrogate pairs and lone halves) in random order converts
    // as each character alone does.
    void mixedTextMatchesCharacterByCharacter_data()
    {
        // Each row pairs a code page with the name iconv knows it by, for the reference
        // conversion.
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("iconvName");
        QTest::newRow("1251") << 1251 << QByteArray("CP1251");
        QTest::newRow("1252") << 1252 << QByteArray("CP1252");
        QTest::newRow("1255") << 1255 << QByteArray("CP1255");
        QTest::newRow("1258") << 1258 << QByteArray("CP1258");
        QTest::newRow("932") << 932 << QByteArray("CP932");
        QTest::newRow("936") << 936 << QByteArray("CP936");
        QTest::newRow("utf-8") << int(CodePage::Utf8) << QByteArray("UTF-8");
    }
    void mixedTextMatchesCharacterByCharacter()
    {
        QFETCH(int, codePage);
        QFETCH(QByteArray, iconvName);
        const QString pieces[] = {QStringLiteral("a"),    QStringLiteral("ж"),    QStringLiteral("é"),
                                  QStringLiteral("€"),    QStringLiteral("中"),   QStringLiteral("日本"),
                                  QStringLiteral("ấ"),    QStringLiteral("א"),    QStringLiteral("\u05B8"),
                                  QStringLiteral("😀"),    QStringLiteral("ß"),    QStringLiteral("\t"),
                                  QString(QChar(0xD800)), QString(QChar(0xDC00)), QStringLiteral("Ω")};
        // Seeding with the code page gives each row the same text on every run, so a failure can
        // be reproduced.
        QRandomGenerator random(codePage);
        QString text;
        // The long text puts many pairs of pieces side by side. A lone 0xD800 piece followed by a
        // lone 0xDC00 piece forms a real pair, which both sides must then treat as one character.
        for (int i = 0; i < 20000; ++i)
            text += pieces[random.bounded(int(std::size(pieces)))];
        // The reference converts each character on its own, so equality shows that fromUnicode's
        // output for a character does not depend on its neighbours.
        QCOMPARE(CodePage::fromUnicode(text, codePage), oneByOne(text, iconvName.constData()));
    }
#endif

    void longTextCrossesConversionBuffers()
    {
        // Each character of the sentence has a single byte in 1251, so the byte count equals the
        // character count. The 500 repeats make a long input that must decode back to the exact
        // text.
        const QString text = QStringLiteral("Съешь же ещё этих мягких французских булок. ").repeated(500);
        const QByteArray bytes = CodePage::fromUnicode(text, 1251);
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(CodePage::toUnicode(bytes, 1251), text);
    }

    // Zero is rejected like an unknown number. Converting with an unsupported page throws
    // std::invalid_argument instead of returning bytes.
    void unsupportedCodePage()
    {
        QVERIFY(!CodePage::isSupported(12345));
        QVERIFY(!CodePage::isSupported(0));
        QVERIFY(CodePage::isSupported(1251));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CodePage::fromUnicode(u"x", 12345));
    }

    // The EBCDIC row and an unknown number are not candidates, while 1251, 932 and UTF-8 are.
    void ansiCandidates_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<bool>("candidate");
        QTest::newRow("1251") << 1251 << true;
        QTest::newRow("932") << 932 << true;
        QTest::newRow("utf-8") << CodePage::Utf8 << true;
        QTest::newRow("EBCDIC 500") << 500 << false;
        QTest::newRow("unknown") << 12345 << false;
    }
    void ansiCandidates()
    {
        QFETCH(int, codePage);
        QFETCH(bool, candidate);
        QCOMPARE(CodePage::isAnsiCandidate(codePage), candidate);
    }
};

// Runs the slots without a GUI application, since no widgets are involved.
QTEST_GUILESS_MAIN(TestCodePage)
#include "test_codepage.moc"
