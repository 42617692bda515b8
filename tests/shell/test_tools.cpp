/*
 * Tests the main window's tools through ShellFixture: the theme menu and its confirmation for open
 * editors, the recent-files and favourites lists kept in the settings record, their submenus, and
 * the password generator dialog. ScriptedPrompts answers are queued before the action that asks
 * and are used in that order. Files opened from the lists are recorded as text in
 * f.commands.calls. One fixture's store serves every start of the window, so a second start reads
 * what the first saved on close.
 */
#include "shell_fixture.h"

#include "dialogs/gen_passwords.h"
#include "platform/codepage.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Texts of the ticked entries; the theme menu is expected to tick exactly one.
QStringList checkedEntries(const QMenu *menu)
{
    QStringList names;
    for (const QAction *entry : menu->actions())
        if (entry->isChecked())
            names.append(entry->text());
    return names;
}

// Each list entry keeps its path in the action's data, apart from the displayed text, which may
// differ.
QStringList entryPaths(const QMenu *menu)
{
    QStringList paths;
    for (const QAction *entry : menu->actions())
        paths.append(entry->data().toString());
    return paths;
}

// Returns nullptr when no entry has that text; the tests call trigger on the result directly.
QAction *themeEntry(const QMenu *menu, const QString &name)
{
    for (QAction *entry : menu->actions())
        if (entry->text() == name)
            return entry;
    return nullptr;
}

// A random source that always picks the first choice, so the generated password is fixed and can
// be compared.
class AlwaysZero : public PasswordGenerator::RandomSource
{
public:
    int bounded(int) override { return 0; }
};

} // namespace

class TestTools : public QObject
{
    Q_OBJECT

private slots:
    void themeMenuListsEveryThemeSorted()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        QStringList names;
        for (const QAction *entry : w.MenuStyles->actions())
            names.append(entry->text());
        // 26 themes sorted by name, with the start theme ticked on a fresh store.
        QCOMPARE(names.size(), 26);
        QCOMPARE(names.first(), QStringLiteral("Amethyst Kamri"));
        QCOMPARE(names.last(), QStringLiteral("Windows10 SlateGray"));
        QVERIFY(names.contains(QStringLiteral("Windows")));
        QCOMPARE(checkedEntries(w.MenuStyles), QStringList{QStringLiteral("Smokey Quartz Kamri")});
    }

    void choosingAThemeWithoutDocumentsAsksNothing()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        themeEntry(w.MenuStyles, QStringLiteral("Obsidian"))->trigger();
        // With no editor window open, the theme changes without a question.
        QVERIFY(f.prompts.shown().isEmpty());
        QCOMPARE(w.activeThemeName(), QStringLiteral("Obsidian"));
        QCOMPARE(checkedEntries(w.MenuStyles), QStringList{QStringLiteral("Obsidian")});
        // A dark theme is dark.
        QVERIFY(qApp->palette().color(QPalette::Window).lightness() < 80);
        QVERIFY(w.close());
        // Closing the window writes the chosen theme under QuorvelStyle.
        QCOMPARE(f.store()->value(QStringLiteral("QuorvelStyle")).toString(), QStringLiteral("Obsidian"));
    }

    void abortingKeepsEverything()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        f.addDocument(QStringLiteral("/d/a.rtf"));
        // Answer 1 is the second button, Прервать, which the question also uses for Escape.
        f.prompts.answerMessage(1);
        themeEntry(w.MenuStyles, QStringLiteral("Light"))->trigger();
        const ScriptedPrompts::Shown &question = f.prompts.shown().constFirst();
        QCOMPARE(question.text, QStringLiteral("Открытые окна редактора будут закрыты. Продолжить?"));
        QCOMPARE(question.caption, QStringLiteral("Внимание"));
        QCOMPARE(question.buttons, (QStringList{QStringLiteral("Продолжить"), QStringLiteral("Прервать")}));
        QCOMPARE(question.escapeButton, 1);
        // The theme, the tick and the open document all stay as they were.
        QCOMPARE(w.activeThemeName(), QStringLiteral("Smokey Quartz Kamri"));
        QCOMPARE(checkedEntries(w.MenuStyles), QStringList{QStringLiteral("Smokey Quartz Kamri")});
        QCOMPARE(w.editWindowCount(), 1);
    }

    // Each window asks its own question; a refusal keeps that window, and the theme changes anyway.
    void continuingClosesTheWindowsThatAgree()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *kept = f.addDocument(QStringLiteral("/d/a.rtf"));
        TFmEditWindow *closed = f.addDocument(QStringLiteral("/d/b.rtf"));
        // Typing marks both documents modified, so each window asks its own question before it
        // closes.
        ShellFixture::type(kept, QStringLiteral("x"));
        ShellFixture::type(closed, QStringLiteral("y"));
        f.prompts.answerMessage(0); // "Продолжить"
        f.prompts.answerMessage(2); // a.rtf: keep it open
        f.prompts.answerMessage(1); // b.rtf: close without saving
        themeEntry(w.MenuStyles, QStringLiteral("Sky"))->trigger();
        // Closed windows are only deleted later; flushing deferred deletes drops them from
        // editWindows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.editWindows(), QList<TFmEditWindow *>{kept});
        QCOMPARE(w.activeThemeName(), QStringLiteral("Sky"));

        // The active theme again still asks and closes.
        kept->RzRichEdit1->setModified(false);
        // Now unmodified, the remaining window closes without a question of its own, so this
        // single answer covers the general question.
        f.prompts.answerMessage(0);
        themeEntry(w.MenuStyles, QStringLiteral("Sky"))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.editWindowCount(), 0);
        QCOMPARE(checkedEntries(w.MenuStyles), QStringList{QStringLiteral("Sky")});
    }

    void storedThemeIsAppliedAndAnUnknownOneIgnored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("active");
        QTest::newRow("known") << "Windows10 Green"
                               << "Windows10 Green";
        QTest::newRow("unknown") << "No Such Theme"
                                 << "Smokey Quartz Kamri";
    }

    void storedThemeIsAppliedAndAnUnknownOneIgnored()
    {
        QFETCH(QString, stored);
        QFETCH(QString, active);
        ShellFixture f;
        f.store()->setValue(QStringLiteral("QuorvelVersion"), 35);
        f.store()->setValue(QStringLiteral("QuorvelStyle"), stored);
        TFmViewText &w = f.start();
        QVERIFY(f.prompts.shown().isEmpty());
        // An unknown stored name falls back to the start theme, again without a question.
        QCOMPARE(w.activeThemeName(), active);
        QCOMPARE(checkedEntries(w.MenuStyles), QStringList{active});
    }

    void recentListKeepsTenNewestFirst()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // Eleven paths go into a list of ten. Each new path goes first, and /d/1.rtf, the oldest,
        // drops off.
        for (int i = 1; i <= 11; ++i)
            w.NameFiletoList(QStringLiteral("/d/%1.rtf").arg(i));
        QStringList expected;
        for (int i = 11; i >= 2; --i)
            expected.append(QStringLiteral("/d/%1.rtf").arg(i));
        QCOMPARE(entryPaths(w.MenuLastFiles), expected);

        // An entry already there does not move.
        w.NameFiletoList(QStringLiteral("/d/5.rtf"));
        // Re-adding /d/5.rtf leaves the order unchanged.
        QCOMPARE(entryPaths(w.MenuLastFiles), expected);

        // Opening from a list goes through the open command and adds nothing.
        w.MenuLastFiles->actions()[3]->trigger();
        // Index 3 in newest-first order is /d/8.rtf (11, 10, 9, 8).
        QCOMPARE(f.commands.calls, QStringList{QStringLiteral("OpenFile /d/8.rtf")});
        QCOMPARE(entryPaths(w.MenuLastFiles), expected);
    }

    void storedPathsAsTheCodePageHoldsThem()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        const int previous = CodePage::ansi();
        CodePage::setAnsi(1251);
        // Code page 1251 has no characters for 文書, so each of them becomes ?.
        w.NameFiletoList(QStringLiteral("/d/文書.rtf"));
        w.NameFiletoList(QStringLiteral("/d/文書.rtf"));
        QCOMPARE(entryPaths(w.MenuLastFiles),
                 (QStringList{QStringLiteral("/d/??.rtf"), QStringLiteral("/d/??.rtf")}));
        // A path of 300 characters is clipped to the 250 bytes a slot holds.
        w.NameFiletoList(QLatin1Char('/') + QString(299, QLatin1Char('x')));
        QCOMPARE(w.EditPropertis.slot(TEditPropertis::List::ListNameFile, 1).size(), 250);
        // Restores the process-wide code page for the tests that follow.
        CodePage::setAnsi(previous);
    }

    // The entry shows the path as it is and opens that very path, "&" included.
    void ampersandIsALetter()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        w.NameFiletoListFavorite(QStringLiteral("/d/R&D.rtf"));
        QAction *entry = w.MenuFavorites->actions().constFirst();
        // The menu text doubles the & so Qt shows it as a letter, not as a shortcut marker; the
        // tooltip and the command keep it single.
        QCOMPARE(entry->text(), QStringLiteral("/d/R&&D.rtf"));
        QCOMPARE(entry->toolTip(), QStringLiteral("/d/R&D.rtf"));
        entry->trigger();
        QCOMPARE(f.commands.calls, QStringList{QStringLiteral("OpenFile /d/R&D.rtf")});
    }

    void listsClearOneAtATimeAndSurviveARestart()
    {
        ShellFixture f;
        {
            TFmViewText &w = f.start();
            w.NameFiletoList(QStringLiteral("/d/recent.rtf"));
            // Activating the document enables the favourite action, which then adds that
            // document's path.
            f.addDocument(QStringLiteral("/d/liked.rtf"))->FormActivate();
            QVERIFY(w.actions.ActionFavorit->isEnabled());
            w.actions.ActionFavorit->trigger();
            QCOMPARE(entryPaths(w.MenuFavorites), QStringList{QStringLiteral("/d/liked.rtf")});
            // Clearing the recent list leaves the favourites untouched.
            w.N33ClearListLoad->trigger();
            QVERIFY(w.MenuLastFiles->actions().isEmpty());
            QCOMPARE(entryPaths(w.MenuFavorites), QStringList{QStringLiteral("/d/liked.rtf")});
            w.NameFiletoList(QStringLiteral("/d/again.rtf"));
            // Closing saves both lists to the shared store before the window starts again.
            QVERIFY(w.close());
        }
        // The second start reads both lists back from the store.
        TFmViewText &again = f.start();
        QCOMPARE(entryPaths(again.MenuLastFiles), QStringList{QStringLiteral("/d/again.rtf")});
        QCOMPARE(entryPaths(again.MenuFavorites), QStringList{QStringLiteral("/d/liked.rtf")});
        again.N36ClearListFavorit->trigger();
        QVERIFY(again.MenuFavorites->actions().isEmpty());
        QCOMPARE(again.MenuLastFiles->actions().size(), 1);
    }

    // Hovering a list that is empty opens no popup; once the list has an entry, hovering opens it,
    // and after it is cleared again nothing opens.
    void listSubmenuOpensOnlyWithEntries_data()
    {
        QTest::addColumn<bool>("favourites");
        QTest::newRow("recent") << false;
        QTest::newRow("favourites") << true;
    }

    void listSubmenuOpensOnlyWithEntries()
    {
        QFETCH(bool, favourites);
        ShellFixture f;
        TFmViewText &w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QMenu *list = favourites ? w.MenuFavorites : w.MenuLastFiles;
        // Makes the submenu's item of "Файл" current, as hovering it does once the delay is over.
        // 1: the submenu opened; 0: nothing opened; -1: a popup of no size, which the platform
        // cannot show and then takes for open, so that the submenu never opens again.
        const auto hover = [&] {
            // Opened at the window's top-left corner.
            w.MenuFile->popup(w.mapToGlobal(QPoint(0, 0)));
            // Making the submenu's action current opens it as hovering would; the wait lets the
            // popup appear.
            w.MenuFile->setActiveAction(list->menuAction());
            QTest::qWait(50);
            // Checked in order: not visible gives 0, visible with an empty size gives -1,
            // otherwise 1.
            const int result = !list->isVisible() ? 0 : list->size().isEmpty() ? -1 : 1;
            // Hidden again, so the next call starts from a closed menu.
            w.MenuFile->hide();
            return result;
        };

        QCOMPARE(hover(), 0);
        // An empty list disables its entry in the Файл menu, which is why hovering opens nothing.
        QVERIFY(!list->menuAction()->isEnabled());
        if (favourites)
            w.NameFiletoListFavorite(QStringLiteral("/d/a.rtf"));
        else
            w.NameFiletoList(QStringLiteral("/d/a.rtf"));
        QVERIFY(list->menuAction()->isEnabled());
        QCOMPARE(hover(), 1);
        (favourites ? w.N36ClearListFavorit : w.N33ClearListLoad)->trigger();
        QVERIFY(!list->menuAction()->isEnabled());
        QCOMPARE(hover(), 0);
    }

    void passwordGeneratorDialog()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        AlwaysZero zeros;
        // The callback runs in place of showing the dialog, and its return value stands for the
        // dialog's result.
        f.prompts.answerDialog([&](QDialog &dialog) {
            auto &gen = static_cast<TFmGenPasswords &>(dialog);
            gen.FormShow();
            // QCOMPARE returns from the function it is in when it fails. Inside a void lambda that
            // return compiles, where the int-returning callback would not.
            [&] {
                QCOMPARE(gen.windowTitle(), QStringLiteral("Сгенерировать пароль"));
                // 12 characters by default, the length of the password checked below.
                QCOMPARE(gen.RzSpinnerNPassword->value(), 12);
                QCOMPARE(gen.RzSpinnerProcSim->value(), 30);
                QVERIFY(!gen.ButtonInsert->isEnabled()); // no editor window
            }();
            gen.setRandomSource(&zeros);
            gen.ButtonCreateClick();
            // With every choice zero, the password is fixed and 12 characters long, as the spinner
            // sets.
            [&] { QCOMPARE(gen.EditPassword->text(), QStringLiteral("!AAAAAAAAAAA")); }();
            return int(QDialog::Rejected);
        });
        w.N9_GenPassword->trigger();
        QCOMPARE(f.prompts.shown().size(), 1);

        // With no set ticked the field keeps its password and the user is told why.
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->RzRichEdit1->setPlainText(QStringLiteral("first line"));
        f.prompts.answerDialog([](QDialog &dialog) {
            auto &gen = static_cast<TFmGenPasswords &>(dialog);
            gen.FormShow();
            [&] { QVERIFY(gen.ButtonInsert->isEnabled()); }();
            // No character set stays ticked.
            for (QCheckBox *box :
                 {gen.CheckBoxNabor1, gen.CheckBoxNabor2, gen.CheckBoxNabor3, gen.CheckBoxNabor4})
                box->setChecked(false);
            gen.ButtonCreateClick();
            gen.ButtonInsertClick();
            return int(QDialog::Rejected);
        });
        // Answers the message that Create shows when no set is ticked.
        f.prompts.answerMessage(0);
        w.N9_GenPassword->trigger();
        QCOMPARE(f.prompts.shownTexts().last(), QStringLiteral("Выберите хотя бы один набор символов."));
        // Create kept the earlier password, and Insert puts it on a new line after the existing
        // text.
        QCOMPARE(edit->RzRichEdit1->toPlainText(), QStringLiteral("first line\n!AAAAAAAAAAA"));
        // Both calls used one dialog, which is why the earlier password was still in its field.
        QCOMPARE(w.findChildren<TFmGenPasswords *>().size(), 1);
    }
};

QTEST_MAIN(TestTools)
#include "test_tools.moc"
