/*
 * Checks shortenPath, which takes a path, a width function or font metrics, and a maximum width.
 * Until the path fits, it replaces leading folders one at a time with "...", and then drops the
 * root as well. The file name is never shortened. The table counts one unit per character, so each
 * expected width can be counted by hand.
 */
#include "platform/path_shortening.h"

#include <QFont>
#include <QFontMetrics>
#include <QTest>

namespace {

// One unit per character, so a row reads as "at most this many characters".
int characters(const QString &text)
{
    // Converts qsizetype to the int the width function returns.
    return int(text.size());
}

} // namespace

class TestPathShortening : public QObject
{
    Q_OBJECT

private slots:
    void shortensStepByStep_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QString>("expected");

        // 31 characters; each step: 29, 24, 19, 16, 12.
        const QString windows = QStringLiteral("C:\\Users\\anna\\docs\\notes.rtfcrp");
        // At 31 the whole path fits and is returned as it is.
        QTest::newRow("fits: untouched") << windows << 31 << windows;
        // "C:\...\anna\docs\notes.rtfcrp" counts 3 + 4 + 5 + 5 + 12 = 29 characters, the first
        // step that fits 30.
        QTest::newRow("one too wide: first folder")
            << windows << 30 << QStringLiteral("C:\\...\\anna\\docs\\notes.rtfcrp");
        QTest::newRow("second folder") << windows << 28 << QStringLiteral("C:\\...\\docs\\notes.rtfcrp");
        // "C:\...\docs\notes.rtfcrp" is exactly 24 characters, so no further step is taken.
        QTest::newRow("exact fit stops") << windows << 24 << QStringLiteral("C:\\...\\docs\\notes.rtfcrp");
        QTest::newRow("all folders") << windows << 23 << QStringLiteral("C:\\...\\notes.rtfcrp");
        QTest::newRow("drive dropped") << windows << 18 << QStringLiteral("...\\notes.rtfcrp");
        QTest::newRow("name alone") << windows << 15 << QStringLiteral("notes.rtfcrp");
        // When even the bare name is wider than the limit, it is returned whole anyway.
        QTest::newRow("name is never cut") << windows << 3 << QStringLiteral("notes.rtfcrp");

        // A first step can be wider than the path ("a" becomes "..."): the loop goes on.
        QTest::newRow("short folders")
            << QStringLiteral("C:\\a\\b\\c\\f.txt") << 13 << QStringLiteral("C:\\...\\f.txt");

        // 28 characters; each step: 27, 22, 17, 16, 12.
        const QString linux = QStringLiteral("/home/anna/docs/notes.rtfcrp");
        QTest::newRow("root: first folder") << linux << 27 << QStringLiteral("/.../anna/docs/notes.rtfcrp");
        QTest::newRow("root: second folder") << linux << 26 << QStringLiteral("/.../docs/notes.rtfcrp");
        QTest::newRow("root: all folders") << linux << 17 << QStringLiteral("/.../notes.rtfcrp");
        // After all folders, the root goes too: ".../notes.rtfcrp" is 16 characters.
        QTest::newRow("root dropped") << linux << 16 << QStringLiteral(".../notes.rtfcrp");
        QTest::newRow("root: name alone") << linux << 15 << QStringLiteral("notes.rtfcrp");

        QTest::newRow("drive with slashes")
            << QStringLiteral("C:/Users/anna/f.txt") << 18 << QStringLiteral("C:/.../anna/f.txt");
        // On a slash path the backslash stays inside a name: "a\b" is one folder and is kept,
        // giving 14 characters.
        QTest::newRow("backslash inside a Linux name")
            << QStringLiteral("/server/a\\b/f.txt") << 16 << QStringLiteral("/.../a\\b/f.txt");
        // "\\" is the root and "server" the first folder, so the first step is 17 characters.
        QTest::newRow("network share")
            << QStringLiteral("\\\\server\\share\\f.txt") << 18 << QStringLiteral("\\\\...\\share\\f.txt");
        // "\\...\f.txt" at 11 is still too wide for 10, so the root is dropped, leaving 9.
        QTest::newRow("network share: server dropped")
            << QStringLiteral("\\\\server\\share\\f.txt") << 10 << QStringLiteral("...\\f.txt");
        QTest::newRow("relative") << QStringLiteral("docs/work/f.txt") << 14
                                  << QStringLiteral(".../work/f.txt");
        // With no root, the folders are replaced by a leading "..." directly.
        QTest::newRow("relative: folders gone")
            << QStringLiteral("docs/work/f.txt") << 9 << QStringLiteral(".../f.txt");
        QTest::newRow("no folder after the root")
            << QStringLiteral("/notes.rtfcrp") << 12 << QStringLiteral("notes.rtfcrp");
        QTest::newRow("drive without root")
            << QStringLiteral("C:notes.rtfcrp") << 12 << QStringLiteral("notes.rtfcrp");
        // The empty part between the doubled slashes is not a folder of its own. Folders a and b
        // give 12 and then 10.
        QTest::newRow("doubled separators collapse")
            << QStringLiteral("/a//b/f.txt") << 10 << QStringLiteral("/.../f.txt");
    }

    void shortensStepByStep()
    {
        QFETCH(QString, path);
        QFETCH(int, maxWidth);
        QFETCH(QString, expected);
        // Passes the character counter as the width function.
        QCOMPARE(shortenPath(path, characters, maxWidth), expected);
    }

    void measuresWithTheFontMetrics()
    {
        const QFontMetrics metrics{QFont()};
        const QString path = QStringLiteral("/home/anna/docs/notes.rtfcrp");
        // Every earlier step ends with "/.../notes.rtfcrp", so only this one fits.
        const QString expected = QStringLiteral(".../notes.rtfcrp");
        QCOMPARE(shortenPath(path, metrics, metrics.horizontalAdvance(expected)), expected);
        // A limit equal to the path's own width leaves it untouched.
        QCOMPARE(shortenPath(path, metrics, metrics.horizontalAdvance(path)), path);
    }
};

// A full application object is created because the second test measures text with QFont.
QTEST_MAIN(TestPathShortening)
#include "test_path_shortening.moc"
