/*
 * Tests how Outline::build picks heading lines out of a QTextDocument by comparing character
 * formats with three stored styles, along with the helpers it relies on: word splitting, caption
 * cutting, style matching and bit tests. Fixture adds one block per line call, each made of runs
 * with their own format, and derives its three styles from GroupFormat, SubgroupFormat and
 * ItemFormat through the same resolve, report and styleOf chain, so a run in one of those formats
 * compares equal. describe flattens each entry to "kind|caption|line|parent", letting a whole
 * outline be compared as one list.
 */
#include "docmap/map_styles.h"
#include "docmap/outline.h"
#include "document/style_block.h"
#include "richtext/rich_text_format.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr int CodePage1251 = 1251;
constexpr int DefaultCharset = 1;

// Every format fixes family, size, weight and italic; a background is set only when a valid colour
// is passed, so by default it stays unset.
QTextCharFormat format(int points, bool bold = false, bool italic = false, QColor back = QColor())
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    if (back.isValid())
        f.setBackground(back);
    return f;
}

// The three style formats differ in size, weight or italic, so each is distinct; Plain matches
// none of them.
const QTextCharFormat GroupFormat = format(16, true);
const QTextCharFormat SubgroupFormat = format(14, false, true);
const QTextCharFormat ItemFormat = format(12, true, true);
const QTextCharFormat Plain = format(12);

// Resolves and reports the format the way document text is reported, then records the result as a
// style under CodePage1251.
TAttribFont styleFrom(const QTextDocument &document, const QTextCharFormat &f)
{
    return MapStyles::styleOf(
        reportCharFormat(resolveCharAttributes(f, document.defaultFont(), DefaultCharset)), CodePage1251);
}

// A document built line by line from runs of (text, format).
struct Fixture
{
    QTextDocument document;
    TFontBookmark styles;

    Fixture()
    {
        // Styles come from the fixture's own document so that the default font used to resolve
        // them is the one used for the lines.
        styles = {styleFrom(document, GroupFormat), styleFrom(document, SubgroupFormat),
                  styleFrom(document, ItemFormat)};
    }

    void line(const QList<std::pair<QString, QTextCharFormat>> &runs)
    {
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        // A new document already has one empty block, which the first line fills; every later line
        // adds a block, so line n is block n.
        if (m_lines > 0)
            cursor.insertBlock();
        // Each run keeps its own format, so one line can mix styled and plain words.
        for (const auto &[text, f] : runs)
            cursor.insertText(text, f);
        ++m_lines;
    }

    QList<Outline::Entry> outline() const
    {
        return Outline::build(document, styles, CodePage1251, DefaultCharset);
    }

private:
    int m_lines = 0;
};

QStringList describe(const QList<Outline::Entry> &entries)
{
    QStringList lines;
    for (const Outline::Entry &e : entries)
        lines.append(QStringLiteral("%1|%2|%3|%4").arg(e.kind, e.caption).arg(e.line).arg(e.parent));
    return lines;
}

} // namespace

class TestOutline : public QObject
{
    Q_OBJECT

private slots:
    void splitsAtSpacesOnly()
    {
        TArrayWord words{{QStringLiteral("kept"), 9}};
        // An empty string returns 0 and leaves the array as it was, while a string of spaces also
        // returns 0 but clears it.
        QCOMPARE(SplitStrToWords(QString(), words), std::uint16_t(0));
        QCOMPARE(words.size(), 1);
        QCOMPARE(SplitStrToWords(QStringLiteral("   "), words), std::uint16_t(0));
        QVERIFY(words.isEmpty());
        // Only spaces separate words, so the tab stays inside "a\tb"; pos is 1-based: "a" at index
        // 2 is reported as 3 and "c" at index 7 as 8.
        QCOMPARE(SplitStrToWords(QStringLiteral("  a\tb  c"), words), std::uint16_t(2));
        QCOMPARE(words[0].Str, QStringLiteral("a\tb"));
        QCOMPARE(words[0].pos, 3);
        QCOMPARE(words[1].Str, QStringLiteral("c"));
        QCOMPARE(words[1].pos, 8);
    }

    void captionsAreCutAfter28()
    {
        QCOMPARE(Outline::caption({QString(28, QLatin1Char('x'))}), QString(28, QLatin1Char('x')));
        // Up to 28 characters pass unchanged; a 29-character caption is cut to 25 characters plus
        // "..", 27 in all.
        QCOMPARE(Outline::caption({QString(29, QLatin1Char('x'))}),
                 QString(25, QLatin1Char('x')) + QStringLiteral(".."));
        // Words are joined with single spaces.
        QCOMPARE(Outline::caption({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a b"));
    }

    void wordsLeadingALine()
    {
        Fixture f;
        f.line({{QStringLiteral("One Two Three"), GroupFormat}});
        f.line({{QStringLiteral("Four Five "), GroupFormat}, {QStringLiteral("six"), Plain}});
        f.line({{QStringLiteral("plain "), Plain}, {QStringLiteral("Styled"), GroupFormat}});
        f.line({{QStringLiteral("Sub "), SubgroupFormat}, {QStringLiteral("Grp"), GroupFormat}});
        f.line({{QStringLiteral("   Spaced"), GroupFormat}});
        f.line({});
        QCOMPARE(describe(f.outline()), (QStringList{
                                            QStringLiteral("Group|One Two Three|0|-1"),
                                            QStringLiteral("Group|Four Five|1|-1"),
                                            QStringLiteral("PodGroup|Sub Grp|3|1"),
                                            QStringLiteral("Group|Spaced|4|-1"),
                                        }));
    }

    // Group, subgroup, item, item, group, item.
    void placesEntriesUnderTheirParents()
    {
        Fixture f;
        f.line({{QStringLiteral("Item0"), ItemFormat}});
        f.line({{QStringLiteral("Sub0"), SubgroupFormat}});
        f.line({{QStringLiteral("Item1"), ItemFormat}});
        f.line({{QStringLiteral("G1"), GroupFormat}});
        f.line({{QStringLiteral("S1"), SubgroupFormat}});
        f.line({{QStringLiteral("I1"), ItemFormat}});
        f.line({{QStringLiteral("I2"), ItemFormat}});
        f.line({{QStringLiteral("G2"), GroupFormat}});
        f.line({{QStringLiteral("I3"), ItemFormat}});
        // Entries before any group get -1; a subgroup hangs under the latest group, an item under
        // the latest subgroup, and I3 hangs directly under G2 because no subgroup follows G2.
        QCOMPARE(describe(f.outline()), (QStringList{
                                            QStringLiteral("ItemGroup|Item0|0|-1"),
                                            QStringLiteral("PodGroup|Sub0|1|-1"),
                                            QStringLiteral("ItemGroup|Item1|2|1"),
                                            QStringLiteral("Group|G1|3|-1"),
                                            QStringLiteral("PodGroup|S1|4|3"),
                                            QStringLiteral("ItemGroup|I1|5|4"),
                                            QStringLiteral("ItemGroup|I2|6|4"),
                                            QStringLiteral("Group|G2|7|-1"),
                                            QStringLiteral("ItemGroup|I3|8|7"),
                                        }));
    }

    // A word is judged by its first character, as the control reports a mixed selection.
    void mixedWordTakesItsFirstCharacter()
    {
        Fixture f;
        f.line({{QStringLiteral("Hea"), GroupFormat}, {QStringLiteral("ding rest"), Plain}});
        f.line({{QStringLiteral("No"), Plain}, {QStringLiteral("pe"), GroupFormat}});
        // "Heading" counts because its first character is group-styled, and the caption stops at
        // the plain "rest"; "Nope" starts plain and gives nothing.
        QCOMPARE(describe(f.outline()), QStringList{QStringLiteral("Group|Heading|0|-1")});
    }

    void comparisonIsExact_data()
    {
        QTest::addColumn<QTextCharFormat>("text");
        QTest::addColumn<QString>("kind");
        QTest::newRow("the style") << GroupFormat << "Group";
        // A single point, weight or colour apart is enough to fail, so every attribute takes part
        // in the match.
        QTest::newRow("one point more") << format(17, true) << "None";
        QTest::newRow("not bold") << format(16) << "None";
        QTextCharFormat coloured = GroupFormat;
        coloured.setForeground(QColor(Qt::red));
        QTest::newRow("coloured") << coloured << "None";
        // The stored group style holds BackColor 0xFFFFFF; an explicit white background and a
        // black one both compare equal to it, while yellow does not.
        QTest::newRow("explicit white background") << format(16, true, false, Qt::white) << "Group";
        QTest::newRow("black background reads as none") << format(16, true, false, Qt::black) << "Group";
        QTest::newRow("yellow background") << format(16, true, false, Qt::yellow) << "None";
    }

    void comparisonIsExact()
    {
        QFETCH(QTextCharFormat, text);
        QFETCH(QString, kind);
        Fixture f;
        // A style built from a format with no background stores 0xFFFFFF.
        QCOMPARE(f.styles.GrupFont.BackColor, 0xFFFFFF);
        const ReportedCharFormat reported =
            reportCharFormat(resolveCharAttributes(text, f.document.defaultFont(), DefaultCharset));
        QCOMPARE(MapStyles::kindOf(f.styles, reported, CodePage1251), kind);
    }

    void laterStylesWinAndEmptyStylesMatchNothing()
    {
        Fixture f;
        const ReportedCharFormat group =
            reportCharFormat(resolveCharAttributes(GroupFormat, f.document.defaultFont(), DefaultCharset));
        f.styles.GrItemFont = f.styles.GrupFont;
        // With the item style equal to the group style, the run reads as ItemGroup, so the item
        // style wins over the group style when both match.
        QCOMPARE(MapStyles::kindOf(f.styles, group, CodePage1251), MapStyles::ItemGroup);
        // An empty style matches nothing, so resetting GrItemFont takes it out of play and lets
        // the subgroup style win the next check.
        f.styles.GrItemFont = MapStyles::emptyStyle();
        f.styles.PodGrupFont = f.styles.GrupFont;
        QCOMPARE(MapStyles::kindOf(f.styles, group, CodePage1251), MapStyles::PodGroup);
        const TFontBookmark empty{MapStyles::emptyStyle(), MapStyles::emptyStyle(), MapStyles::emptyStyle()};
        // Three empty styles do not match even a default reported format.
        QCOMPARE(MapStyles::kindOf(empty, ReportedCharFormat{}, CodePage1251), MapStyles::None);
    }

    // A face whose name the code page cannot hold is recorded with "?" and matches nothing.
    void nameOutsideTheCodePageNeverMatches()
    {
        Fixture f;
        QTextCharFormat cjk = GroupFormat;
        cjk.setFontFamilies({QStringLiteral("明朝")});
        f.styles.GrupFont = styleFrom(f.document, cjk);
        // Each of the two characters becomes one "?", so the stored name never equals the reported
        // face.
        QCOMPARE(f.styles.GrupFont.Name, QByteArray("??"));
        const ReportedCharFormat reported =
            reportCharFormat(resolveCharAttributes(cjk, f.document.defaultFont(), DefaultCharset));
        QCOMPARE(MapStyles::kindOf(f.styles, reported, CodePage1251), MapStyles::None);
    }

    void bitOperations_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("test");
        QTest::addColumn<int>("inverted");
        // TestBitByte reads the bit at that index, counting from the lowest, and InvertBitByte
        // flips it: 0x81 with bit 4 flipped is 0x91.
        QTest::newRow("bit 0 set") << 0x81 << 0 << 1 << 0x80;
        QTest::newRow("bit 7 set") << 0x81 << 7 << 1 << 0x01;
        QTest::newRow("bit 4 clear") << 0x81 << 4 << 0 << 0x91;
        // Indexes of 8 or more read as 0 and leave the byte unchanged.
        QTest::newRow("beyond the byte") << 0xFF << 8 << 0 << 0xFF;
        QTest::newRow("far beyond") << 0xFF << 31 << 0 << 0xFF;
    }

    void bitOperations()
    {
        QFETCH(int, byte);
        QFETCH(int, bit);
        QFETCH(int, test);
        QFETCH(int, inverted);
        // Inputs are narrowed to the helpers' parameter types, and every row's values fit in them.
        QCOMPARE(int(TestBitByte(std::uint8_t(byte), std::uint16_t(bit))), test);
        QCOMPARE(int(InvertBitByte(std::uint8_t(byte), std::uint16_t(bit))), inverted);
    }
};

QTEST_MAIN(TestOutline)
#include "test_outline.moc"
