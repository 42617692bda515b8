/*
 * Drives the find and replace dialogs against a real QTextEdit reached through the SearchTarget
 * callback, with ScriptedPrompts standing in for message boxes. Each test gets a fresh editor from
 * init holding one sentence in which "кот" occurs, ignoring case, at 0, 13, 23 and 32. A test that
 * expects a box queues its answer with answerMessage before acting, then checks the recorded box
 * with expectNotFound. Buttons, check boxes and keys are driven as a user would drive them, and
 * results are read back from the editor's cursor and text.
 */
#include "dialogs/find_dialog.h"
#include "dialogs/replace_dialog.h"
#include "support/scripted_prompts.h"
#include "typing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

class TestFindReplace : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonsNeedText();
    void findSteps_data();
    void findSteps();
    void findScrollsIntoView();
    void noEditor();
    void replaceSteps();
    void replaceAllIsOneStep();
    void replaceAllNothingFound();
    void readOnlyEditorIsLeftAlone();

private:
    void expectNotFound(const QString &caption, const QString &text);

    // Records every box the dialogs show and hands out answers queued in advance; emptied in init
    // and again by expectNotFound.
    ScriptedPrompts m_prompts;
    QTextEdit *m_editor = nullptr;
    // Called by the dialogs to get the editor; noEditor swaps it for one that returns null.
    SearchTarget m_target;
};

void TestFindReplace::init()
{
    m_prompts.clear();
    m_editor = new QTextEdit;
    m_editor->setPlainText(QStringLiteral("Кот и кошка. КОТ спит; котёнок, кот."));
    // The lambda reads m_editor when called, so dialogs built in any test see that test's editor
    // rather than a pointer fixed at construction.
    m_target = [this] { return m_editor; };
}

void TestFindReplace::cleanup()
{
    // A queued answer still unused here means a box the test expected was never shown.
    QVERIFY(m_prompts.allAnswered());
    delete m_editor;
    m_editor = nullptr;
}

void TestFindReplace::expectNotFound(const QString &caption, const QString &text)
{
    // Exactly one box must have been shown: an information message whose single OK button is both
    // default and escape; clearing afterwards lets a later check in the same test start from zero.
    QCOMPARE(m_prompts.shown().size(), 1);
    const ScriptedPrompts::Shown &box = m_prompts.shown().constFirst();
    QCOMPARE(box.kind, ScriptedPrompts::Kind::Message);
    QCOMPARE(box.icon, MessageIcon::Information);
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text, QStringLiteral("Не удается найти \"%1\"").arg(text));
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(box.defaultButton, 0);
    QCOMPARE(box.escapeButton, 0);
    m_prompts.clear();
}

void TestFindReplace::buttonsNeedText()
{
    // Dialogs open with an empty search text, so all four action buttons start disabled while
    // Cancel stays enabled.
    FindDialog find(m_prompts, m_target);
    ReplaceDialog replace(m_prompts, m_target);
    const QList<QPushButton *> buttons{find.findNextButton(), replace.findNextButton(),
                                       replace.replaceButton(), replace.replaceAllButton()};
    for (QPushButton *b : buttons)
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    typeText(find.findEdit(), QStringLiteral("к"));
    typeText(replace.findEdit(), QStringLiteral("к"));
    for (QPushButton *b : buttons)
        QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    // The find edit holds one character, so one Backspace empties it; the replace dialog is
    // emptied through setFindText to check that the programmatic path also disables the buttons.
    QTest::keyClick(find.findEdit(), Qt::Key_Backspace);
    replace.setFindText(QString());
    for (QPushButton *b : buttons)
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    QVERIFY(find.cancelButton()->isEnabled());
    QVERIFY(replace.cancelButton()->isEnabled());
    // Searching down is the default direction.
    QVERIFY(find.downButton()->isChecked());
}

void TestFindReplace::findSteps_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QList<int>>("starts"); // every match in order, then "not found"

    // "Кот и кошка. КОТ спит; котёнок, кот."
    QTest::newRow("down") << "кот" << false << false << false << 0 << QList<int>{0, 13, 23, 32};
    // Caret 14 lies inside "КОТ" at 13; with no selection the search starts at the caret, so that
    // occurrence is skipped.
    QTest::newRow("down from the caret") << "кот" << false << false << false << 14 << QList<int>{23, 32};
    QTest::newRow("up") << "кот" << true << false << false << 36 << QList<int>{32, 23, 13, 0};
    // Whole word drops 23, where the needle only begins the longer word "котёнок".
    QTest::newRow("whole word") << "кот" << false << true << false << 0 << QList<int>{0, 13, 32};
    // With case matched, the capitalised occurrences at 0 and 13 are passed over.
    QTest::newRow("match case") << "кот" << false << false << true << 0 << QList<int>{23, 32};
    QTest::newRow("whole word, match case, up") << "КОТ" << true << true << true << 36 << QList<int>{13};
}

void TestFindReplace::findSteps()
{
    QFETCH(QString, needle);
    QFETCH(bool, up);
    QFETCH(bool, wholeWord);
    QFETCH(bool, matchCase);
    QFETCH(int, caret);
    QFETCH(QList<int>, starts);

    FindDialog dialog(m_prompts, m_target);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    typeText(dialog.findEdit(), needle);
    if (up)
        dialog.upButton()->click();
    dialog.wholeWordBox()->setChecked(wholeWord);
    dialog.matchCaseBox()->setChecked(matchCase);
    QTextCursor cursor = m_editor->textCursor();
    // A collapsed cursor, so the first search starts from this position with nothing selected.
    cursor.setPosition(caret);
    m_editor->setTextCursor(cursor);

    for (int start : starts) {
        // Enter in "Что:" is "Найти далее".
        QTest::keyClick(dialog.findEdit(), Qt::Key_Return);
        QCOMPARE(m_editor->textCursor().selectionStart(), start);
        QCOMPARE(m_editor->textCursor().selectionEnd(), start + needle.size());
    }
    // No box may appear while matches remain.
    QVERIFY(m_prompts.shown().isEmpty());
    // The not-found box will be answered with its only button, index 0.
    m_prompts.answerMessage(0);
    QVERIFY(!dialog.findNext());
    expectNotFound(QStringLiteral("Найти"), needle);
    // The last match stays selected; the search does not start over.
    QCOMPARE(m_editor->textCursor().selectionStart(), starts.constLast());
    // The dialog stays open after the not-found message.
    QVERIFY(dialog.isVisible());
}

void TestFindReplace::findScrollsIntoView()
{
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("строка %1").arg(i);
    lines << QStringLiteral("цель");
    m_editor->setPlainText(lines.join(u'\n'));
    m_editor->resize(300, 200);
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    // Four hundred lines put the target far below a 200-pixel-high editor, which starts scrolled
    // to the top.
    QCOMPARE(m_editor->verticalScrollBar()->value(), 0);

    FindDialog dialog(m_prompts, m_target);
    dialog.setFindText(QStringLiteral("цель"));
    QVERIFY(dialog.findNext());
    QCOMPARE(m_editor->textCursor().selectedText(), QStringLiteral("цель"));
    QVERIFY(m_editor->verticalScrollBar()->value() > 0);
    // The cursor rectangle of the match must lie inside the visible viewport, not merely have
    // caused some scrolling.
    QVERIFY(m_editor->viewport()->rect().contains(m_editor->cursorRect()));
}

void TestFindReplace::noEditor()
{
    m_target = [] { return nullptr; };
    FindDialog find(m_prompts, m_target);
    ReplaceDialog replace(m_prompts, m_target);
    find.setFindText(QStringLiteral("кот"));
    replace.setFindText(QStringLiteral("кот"));
    find.findNextButton()->click();
    replace.findNextButton()->click();
    replace.replaceButton()->click();
    replace.replaceAllButton()->click();
    // With no editor, none of the four actions shows a box or fails.
    QVERIFY(m_prompts.shown().isEmpty());
}

void TestFindReplace::replaceSteps()
{
    ReplaceDialog dialog(m_prompts, m_target);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.setFindText(QStringLiteral("кот"));
    dialog.setReplaceText(QStringLiteral("пёс"));
    dialog.wholeWordBox()->setChecked(true);

    // Nothing selected: the first press only finds.
    dialog.replaceButton()->click();
    QCOMPARE(m_editor->textCursor().selectionStart(), 0);
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("Кот и кошка. КОТ спит; котёнок, кот."));
    // Each further press replaces the selected occurrence and selects the next.
    dialog.replaceButton()->click();
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("пёс и кошка. КОТ спит; котёнок, кот."));
    // The replacement is as long as the needle, so later offsets do not move and the next
    // whole-word match is still at 13.
    QCOMPARE(m_editor->textCursor().selectionStart(), 13);
    QCOMPARE(m_editor->textCursor().selectedText(), QStringLiteral("КОТ"));

    // A selection that is not an occurrence is left alone.
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(23);
    cursor.setPosition(26, QTextCursor::KeepAnchor); // "кот" of "котёнок": not a whole word
    m_editor->setTextCursor(cursor);
    dialog.replaceButton()->click();
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("пёс и кошка. КОТ спит; котёнок, кот."));
    // The search goes on from the end of that selection to the whole word at 32 without changing
    // the text.
    QCOMPARE(m_editor->textCursor().selectionStart(), 32);

    // The last occurrence is replaced, then the user is told there is no other.
    m_prompts.answerMessage(0);
    dialog.replaceButton()->click();
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("пёс и кошка. КОТ спит; котёнок, пёс."));
    // The box after the last replacement carries the replace dialog's caption.
    expectNotFound(QStringLiteral("Заменить"), QStringLiteral("кот"));
}

void TestFindReplace::replaceAllIsOneStep()
{
    const QString original = m_editor->toPlainText();
    ReplaceDialog dialog(m_prompts, m_target);
    dialog.setFindText(QStringLiteral("кот"));
    dialog.setReplaceText(QStringLiteral("кот-кот"));
    dialog.matchCaseBox()->setChecked(true);
    QTextCursor cursor = m_editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_editor->setTextCursor(cursor); // the caret does not limit "Заменить все"

    dialog.replaceAllButton()->click();
    // Match case leaves "Кот" and "КОТ" alone; the needle inside each inserted "кот-кот" is not
    // searched again, so exactly two replacements happen.
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("Кот и кошка. КОТ спит; кот-котёнок, кот-кот."));
    QVERIFY(m_prompts.shown().isEmpty());
    // One undo restores the original, so the whole run was a single edit step.
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), original);
}

void TestFindReplace::replaceAllNothingFound()
{
    ReplaceDialog dialog(m_prompts, m_target);
    dialog.setFindText(QStringLiteral("собака"));
    m_prompts.answerMessage(0);
    // replaceAll returns the number of replacements; at zero it still shows the not-found box and
    // leaves nothing to undo.
    QCOMPARE(dialog.replaceAll(), 0);
    expectNotFound(QStringLiteral("Заменить"), QStringLiteral("собака"));
    QVERIFY(!m_editor->document()->isUndoAvailable());
}

void TestFindReplace::readOnlyEditorIsLeftAlone()
{
    const QString original = m_editor->toPlainText();
    m_editor->setReadOnly(true);
    ReplaceDialog dialog(m_prompts, m_target);
    dialog.setFindText(QStringLiteral("Кот"));
    dialog.setReplaceText(QStringLiteral("x"));
    // Finding still works on a read-only editor; only the edits are refused, and without any box.
    QVERIFY(dialog.findNext());
    dialog.replaceButton()->click();
    dialog.replaceAllButton()->click();
    QCOMPARE(m_editor->toPlainText(), original);
    QVERIFY(m_prompts.shown().isEmpty());
}

QTEST_MAIN(TestFindReplace)
#include "test_find_replace.moc"
