/*
 * Checks the colour contrast helpers. ratio measures two colours against each other, while
 * readableOn, reaching and muted each pick or adjust a text colour for given backgrounds. Most
 * results are checked again through ratio against Contrast::Readable, so a returned colour has to
 * pass as well as match its expected value.
 */
#include "platform/contrast.h"

#include <QTest>

class TestContrast : public QObject
{
    Q_OBJECT

private slots:
    void ratioFollowsTheGuidelines()
    {
        // The ratio runs from 1 for two identical colours up to 21 for black against white.
        // Swapping the two arguments must give the same value.
        QCOMPARE(Contrast::ratio(Qt::black, Qt::white), 21.0);
        QCOMPARE(Contrast::ratio(Qt::white, Qt::black), 21.0);
        QCOMPARE(Contrast::ratio(QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)), 1.0);
        // The grey that just passes on white, and the one that just fails.
        QVERIFY(Contrast::ratio(QColor(0x76, 0x76, 0x76), Qt::white) >= 4.5);
        // 4.5 is the guideline minimum for normal text. Two greys one step apart fall on either
        // side of it, so any error in the luminance computation pushes one of them across the
        // line.
        QVERIFY(Contrast::ratio(QColor(0x77, 0x77, 0x77), Qt::white) < 4.5);
    }

    void readableColourOnABackground_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<QColor>("expected");
        const QColor lightText(0xe3, 0xe7, 0xea);
        // When the preferred colour already reads on the background it is kept. Otherwise the
        // expected answer is black or white, whichever reads. On mid grey the light preferred grey
        // fails, and black wins.
        QTest::newRow("light theme text on yellow stays")
            << QColor(Qt::yellow) << QColor(Qt::black) << QColor(Qt::black);
        QTest::newRow("dark theme text on yellow turns dark")
            << QColor(Qt::yellow) << lightText << QColor(Qt::black);
        QTest::newRow("dark theme text on green turns dark")
            << QColor(0, 255, 0) << lightText << QColor(Qt::black);
        QTest::newRow("dark theme text on white turns dark")
            << QColor(Qt::white) << lightText << QColor(Qt::black);
        QTest::newRow("dark theme text on its own editor stays")
            << QColor(0x23, 0x27, 0x2a) << lightText << lightText;
        QTest::newRow("light theme text on navy turns light")
            << QColor(0, 0, 128) << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("mid grey takes the better of the two")
            << QColor(0x80, 0x80, 0x80) << QColor(0x90, 0x90, 0x90) << QColor(Qt::black);
    }
    void readableColourOnABackground()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, preferred);
        QFETCH(QColor, expected);
        const QColor shown = Contrast::readableOn(background, preferred);
        QCOMPARE(shown, expected);
        // The result also has to reach Readable, which would catch an expected value in the table
        // that does not read itself.
        QVERIFY(Contrast::ratio(shown, background) >= Contrast::Readable);
    }

    void reachingKeepsAColourThatReadsAndMovesOneThatDoesNot()
    {
        const QColor darkRed(0xb0, 0x00, 0x00);
        // reaching returns the colour unchanged when it already reads on the background.
        QCOMPARE(Contrast::reaching(darkRed, Qt::white), darkRed);
        const QColor onDark = Contrast::reaching(darkRed, QColor(0x2d, 0x32, 0x36));
        QVERIFY(Contrast::ratio(onDark, QColor(0x2d, 0x32, 0x36)) >= Contrast::Readable);
        // Still a red: moved towards white, not replaced by it.
        QVERIFY(onDark.red() > onDark.green() && onDark != QColor(Qt::white));
    }

    void mutedTextReadsOnEveryBackgroundYetIsFainter_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QList<QColor>>("backgrounds");
        QTest::newRow("dark") << QColor(0xdf, 0xe4, 0xe8)
                              << QList<QColor>{QColor(0x2d, 0x32, 0x36), QColor(0x38, 0x3e, 0x43),
                                               QColor(0x23, 0x27, 0x2a)};
        QTest::newRow("light") << QColor(Qt::black)
                               << QList<QColor>{QColor(0xf0, 0xf0, 0xf0), QColor(Qt::white),
                                                QColor(0xd8, 0xd8, 0xd8)};
    }
    void mutedTextReadsOnEveryBackgroundYetIsFainter()
    {
        QFETCH(QColor, text);
        QFETCH(QList<QColor>, backgrounds);
        // muted gives a fainter version of the text colour that must still read on each listed
        // background.
        const QColor off = Contrast::muted(text, backgrounds);
        for (const QColor &background : backgrounds)
            QVERIFY2(Contrast::ratio(off, background) >= Contrast::Readable, qPrintable(background.name()));
        // Faintness is measured on the first background only. There the muted ratio must sit more
        // than 2 below the text's own ratio.
        QVERIFY(Contrast::ratio(off, backgrounds.first()) < Contrast::ratio(text, backgrounds.first()) - 2);
    }

    void mutedIsTheTextWhereEvenTheTextDoesNotRead()
    {
        const QColor grey(0x90, 0x90, 0x90);
        // When even the text fails on the background, muted returns the text unchanged instead of
        // something fainter.
        QCOMPARE(Contrast::muted(grey, {QColor(0x80, 0x80, 0x80)}), grey);
    }
};

// No QApplication is created, because these tests only compute colours.
QTEST_APPLESS_MAIN(TestContrast)
#include "test_contrast.moc"
