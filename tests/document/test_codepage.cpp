#include "platform/codepage.h"

#include <QTest>

#include <stdexcept>

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("1255 one letter") << QByteArray("\xe0") << 1255 << QStringLiteral("א");
        QTest::newRow("1258 ascii") << QByteArray("A") << 1258 << QStringLiteral("A");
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

    void longTextCrossesConversionBuffers()
    {
        const QString text = QStringLiteral("Съешь же ещё этих мягких французских булок. ").repeated(500);
        const QByteArray bytes = CodePage::fromUnicode(text, 1251);
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(CodePage::toUnicode(bytes, 1251), text);
    }

    void unsupportedCodePage()
    {
        QVERIFY(!CodePage::isSupported(12345));
        QVERIFY(!CodePage::isSupported(0));
        QVERIFY(CodePage::isSupported(1251));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CodePage::fromUnicode(u"x", 12345));
    }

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

QTEST_GUILESS_MAIN(TestCodePage)
#include "test_codepage.moc"
