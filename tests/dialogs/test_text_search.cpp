/*
 * Tests the free functions findText, selectionMatches and replaceAll on a bare QTextDocument, with
 * no widgets, which is why a GUI-less main is enough. Every row passes its options as a brace list
 * in the order backward, whole word, match case. findText starts from a cursor: a null cursor
 * means one end of the text, a selection or caret sets where the search begins, it never wraps,
 * and it returns a null cursor when nothing qualifies. replaceAll covers the whole text whatever
 * the direction, and its edits must undo as a single step.
 */
#include "richtext/text_search.h"

#include <QTest>
#include <QTextDocument>

class TestTextSearch : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void selectionMatches_data();
    void selectionMatches();
    void replaceAll_data();
    void replaceAll();
};

namespace {

// Anchors the cursor at start and moves its position to end; equal values give a bare caret.
QTextCursor selection(QTextDocument &document, int start, int end)
{
    QTextCursor cursor(&document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

void TestTextSearch::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("selStart"); // -1: a null cursor
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("found"); // start of the match, -1 for none

    const QString words = QStringLiteral("one two one");
    // A null cursor searching forward starts at position 0.
    QTest::newRow("forward from the start") << words << "one" << -1 << -1 << false << false << false << 0;
    QTest::newRow("forward after the selection") << words << "one" << 0 << 3 << false << false << false << 8;
    // The caret at 9 is inside the match at 8; forward search only takes matches starting at or
    // after the caret, so nothing is left.
    QTest::newRow("forward from a caret inside a match")
        << words << "one" << 9 << 9 << false << false << false << -1;
    QTest::newRow("forward does not wrap") << words << "one" << 8 << 11 << false << false << false << -1;
    // Search resumes at the selection end 2, so the occurrence at 1, which overlaps the selection,
    // is not reported and the one at 2 is.
    QTest::newRow("overlapping occurrence after selection") << "aaaa"
                                                            << "aa" << 0 << 2 << false << false << false << 2;
    // A null cursor searching backward starts from the end of the text and finds the last
    // occurrence.
    QTest::newRow("backward from the end") << words << "one" << -1 << -1 << true << false << false << 8;
    QTest::newRow("backward before the selection")
        << words << "one" << 8 << 11 << true << false << false << 0;
    QTest::newRow("backward does not wrap") << words << "one" << 0 << 3 << true << false << false << -1;
    // The only earlier "bca" spans 1 to 4 and so ends after the caret at 3; a backward match has
    // to end at or before the search start.
    QTest::newRow("backward match must end before the selection")
        << "abcabc"
        << "bca" << 3 << 3 << true << false << false << -1;
    // From 6 the same occurrence, ending at 4, qualifies.
    QTest::newRow("backward from the end of the text") << "abcabc"
                                                       << "bca" << 6 << 6 << true << false << false << 1;

    const QString cats = QStringLiteral("cat concat cat_x cat");
    QTest::newRow("part of a word without whole word")
        << cats << "cat" << 0 << 3 << false << false << false << 7;
    // In "cat concat cat_x cat" the hits at 7 and 11 are skipped: one sits inside "concat", the
    // other is followed by an underscore, which counts as a word character; 17 is the first whole
    // word after the selection.
    QTest::newRow("whole word skips words and underscores")
        << cats << "cat" << 0 << 3 << false << true << false << 17;
    QTest::newRow("whole word backward") << cats << "cat" << 17 << 20 << true << true << false << 0;
    // The last "cat" ends at the end of the text, 20, which counts as a word boundary.
    QTest::newRow("whole word at both ends of the text")
        << cats << "cat" << -1 << -1 << true << true << false << 17;
    // Parentheses count as word boundaries.
    QTest::newRow("whole word next to punctuation") << "(cat)"
                                                    << "cat" << -1 << -1 << false << true << false << 1;

    const QString houses = QStringLiteral("Дом дом ДОМ");
    QTest::newRow("Cyrillic ignoring case") << houses << "дом" << -1 << -1 << false << false << false << 0;
    // With case matched, "Дом" at 0 is skipped for "дом" at 4.
    QTest::newRow("Cyrillic matching case") << houses << "дом" << -1 << -1 << false << false << true << 4;
    QTest::newRow("Cyrillic matching upper case")
        << houses << "ДОМ" << -1 << -1 << false << false << true << 8;
    // A mixed-case needle matches any case; searching backward from the selection at 8, the
    // nearest occurrence is at 4.
    QTest::newRow("Cyrillic backward ignoring case")
        << houses << "дОм" << 8 << 11 << true << false << false << 4;
    // Whole word skips "паролем" at 7, which begins with the needle, and lands on 15.
    QTest::newRow("Cyrillic whole word") << "пароль паролем пароль"
                                         << "пароль" << 0 << 6 << false << true << false << 15;

    const QString lines = QStringLiteral("first\nsecond line\nthird");
    // Positions run across blocks with one position per break, so "line" in the second block is at
    // 13: "first" takes 0 to 4, the break 5, "second " 6 to 12.
    QTest::newRow("forward into a later paragraph")
        << lines << "line" << 0 << 0 << false << false << false << 13;
    QTest::newRow("backward into an earlier paragraph")
        << lines << "first" << 20 << 20 << true << false << false << 0;
    QTest::newRow("backward from the end skips later paragraphs")
        << lines << "line" << -1 << -1 << true << false << false << 13;
    // The needle's space cannot match a block break, so text spanning two blocks is never found.
    QTest::newRow("no match across a paragraph break")
        << lines << "first second" << -1 << -1 << false << false << false << -1;
    // An empty needle gives a null cursor rather than an empty match.
    QTest::newRow("empty needle") << lines << "" << -1 << -1 << false << false << false << -1;
}

void TestTextSearch::find()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(bool, backward);
    QFETCH(bool, wholeWord);
    QFETCH(bool, matchCase);
    QFETCH(int, found);

    QTextDocument document;
    document.setPlainText(text);
    // A negative start stands for a null cursor.
    const QTextCursor from = selStart < 0 ? QTextCursor() : selection(document, selStart, selEnd);
    const QTextCursor match = findText(document, needle, from, {backward, wholeWord, matchCase});
    if (found < 0) {
        QVERIFY2(match.isNull(), qPrintable(QStringLiteral("found at %1").arg(match.selectionStart())));
        return;
    }
    QVERIFY(!match.isNull());
    QCOMPARE(match.selectionStart(), found);
    QCOMPARE(match.selectionEnd(), found + needle.size());
    // The matched text is checked too, under the same case rule as the search, so a match of the
    // right length over other characters fails.
    QCOMPARE(match.selectedText().compare(needle, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive), 0);
}

void TestTextSearch::selectionMatches_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("matches");

    // Text: "Кот котик кот"
    QTest::newRow("exact") << "кот" << 10 << 13 << false << true << true;
    QTest::newRow("other case ignored") << "кот" << 0 << 3 << false << false << true;
    QTest::newRow("other case matched") << "кот" << 0 << 3 << false << true << false;
    // Positions in "Кот котик кот": 0 to 3, 4 to 9, 10 to 13; selecting 4 to 7 takes the start of
    // "котик", which matches unless whole word is on.
    QTest::newRow("part of a word") << "кот" << 4 << 7 << false << false << true;
    QTest::newRow("part of a word, whole word") << "кот" << 4 << 7 << true << false << false;
    // The selection must be exactly one occurrence; four selected characters never equal a
    // three-character needle.
    QTest::newRow("selection longer than a match") << "кот" << 4 << 8 << false << false << false;
    // An empty selection never matches.
    QTest::newRow("nothing selected") << "кот" << 0 << 0 << false << false << false;
}

void TestTextSearch::selectionMatches()
{
    QFETCH(QString, needle);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(bool, wholeWord);
    QFETCH(bool, matchCase);
    QFETCH(bool, matches);

    QTextDocument document;
    document.setPlainText(QStringLiteral("Кот котик кот"));
    // The leading :: picks the free function over the test slot of the same name; direction is
    // fixed to false because only whole word and match case matter here.
    QCOMPARE(::selectionMatches(document, needle, selection(document, selStart, selEnd),
                                {false, wholeWord, matchCase}),
             matches);
}

void TestTextSearch::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("result");

    QTest::newRow("every occurrence") << "a a a"
                                      << "a"
                                      << "b" << false << false << false << 3 << "b b b";
    // Backward is ignored: every occurrence is replaced and the count is the same.
    QTest::newRow("from the start even when backward") << "a a a"
                                                       << "a"
                                                       << "b" << true << false << false << 3 << "b b b";
    // Text inserted by a replacement is not searched again, so each of the two "a" becomes "aa"
    // and the count stays 2.
    QTest::newRow("replacement holds the needle") << "aa"
                                                  << "a"
                                                  << "aa" << false << false << false << 2 << "aaaa";
    // An empty replacement deletes each occurrence.
    QTest::newRow("replacement empty") << "x-y-z"
                                       << "-"
                                       << "" << false << false << false << 2 << "xyz";
    QTest::newRow("whole words only") << "cat concat cat"
                                      << "cat"
                                      << "dog" << false << true << false << 2 << "dog concat dog";
    QTest::newRow("Cyrillic matching case") << "Кот кот КОТ"
                                            << "кот"
                                            << "пёс" << false << false << true << 1 << "Кот пёс КОТ";
    QTest::newRow("Cyrillic ignoring case") << "Кот кот КОТ"
                                            << "кот"
                                            << "пёс" << false << false << false << 3 << "пёс пёс пёс";
    // Replacement reaches every block, so both lines holding "x" change.
    QTest::newRow("in every paragraph") << "x\ny\nx"
                                        << "x"
                                        << "z" << false << false << false << 2 << "z\ny\nz";
    QTest::newRow("nothing to replace") << "abc"
                                        << "d"
                                        << "e" << false << false << false << 0 << "abc";
}

void TestTextSearch::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(QString, replacement);
    QFETCH(bool, backward);
    QFETCH(bool, wholeWord);
    QFETCH(bool, matchCase);
    QFETCH(int, count);
    QFETCH(QString, result);

    QTextDocument document;
    document.setPlainText(text);
    // The count returned must equal the number of occurrences replaced, and the text must read as
    // expected.
    QCOMPARE(::replaceAll(document, needle, replacement, {backward, wholeWord, matchCase}), count);
    QCOMPARE(document.toPlainText(), result);
    // All replacements are one undo step.
    QCOMPARE(document.isUndoAvailable(), count > 0);
    document.undo();
    // One undo must restore the input and leave nothing more to undo, so the replacements were not
    // split into several steps; with a count of 0 there was nothing to undo.
    QCOMPARE(document.toPlainText(), text);
    QVERIFY(!document.isUndoAvailable());
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "test_text_search.moc"
