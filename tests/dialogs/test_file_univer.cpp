/*
 * Tests the TDlgFileUniver file dialog: parsing of its type filter, how open and save modes
 * confirm a typed name, the name history, and the per-dialog folder kept in settings. It also
 * covers keeping the selected tree folder in view and the encryption-date caption. Modal runs go
 * through ScriptedPrompts: answerDialog registers a function that acts on the shown dialog and
 * returns its result, and Execute(prompts) answers whether a file was chosen.
 */
#include "dialogs/file_univer.h"
#include "dialogs/frame_info_file.h"
#include "platform/settings_store.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// Labels and patterns alternate, separated by '|': two types here, one for *.crpfls and one for
// everything.
const QString ContainerFilter = QStringLiteral("Зашифрованный файл: *.crpfls|*.crpfls|Все файлы|*");

// Creates the file empty, or empties an existing one.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The user types a name and presses the confirm button; the dialog's own rules do the rest.
ScriptedPrompts::DialogAnswer typeAndConfirm(const QString &typed)
{
    // The typed text is captured by value because the answer runs after this helper has returned.
    // The result read after the confirm slot tells Execute whether confirming ended the dialog.
    return [typed](QDialog &dialog) {
        auto &files = static_cast<TDlgFileUniver &>(dialog);
        files.RzComBoxNameFile->setEditText(typed);
        files.RzBtnOkClick();
        return files.result();
    };
}

} // namespace

class TestFileUniver : public QObject
{
    Q_OBJECT

private slots:
    void initReadsTheTypes()
    {
        TDlgFileUniver dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Открыть файл"));
        // Before Init the dialog holds its default filter and the type box is empty; Init fills
        // the box from FilterTipFile.
        QCOMPARE(dialog.FilterTipFile, QStringLiteral("Все файлы|*.*"));
        QCOMPARE(dialog.RzComBoxTip->count(), 0);
        dialog.FilterTipFile = ContainerFilter;
        dialog.Init();
        QCOMPARE(dialog.RzComBoxTip->count(), 2);
        QCOMPARE(dialog.RzComBoxTip->itemText(0), QStringLiteral("Зашифрованный файл: *.crpfls"));
        QCOMPARE(dialog.patterns(), (QStringList{QStringLiteral("*.crpfls"), QStringLiteral("*")}));
        // The list filters by the selected type's pattern, here the first one.
        QCOMPARE(dialog.listFilter(), QStringLiteral("*.crpfls"));
    }

    void typedFolderOpensIt_data()
    {
        QTest::addColumn<bool>("trailingSeparator");
        QTest::newRow("without separator") << false;
        QTest::newRow("with separator") << true;
    }

    void typedFolderOpensIt()
    {
        QFETCH(bool, trailingSeparator);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        TDlgFileUniver dialog;
        dialog.PathBoss = dir.path();
        ScriptedPrompts prompts;
        prompts.answerDialog([&](QDialog &) {
            dialog.RzComBoxNameFile->setEditText(trailingSeparator ? QStringLiteral("sub/")
                                                                   : QStringLiteral("sub"));
            dialog.RzBtnOkClick();
            // The lambda is invoked immediately so that a failing QCOMPARE returns from it rather
            // than from the answer, which must return an int.
            [&] {
                QCOMPARE(dialog.currentFolder(), dir.filePath(QStringLiteral("sub")));
                // Both rows end with the name field showing the folder with exactly one trailing
                // separator.
                QCOMPARE(dialog.RzComBoxNameFile->currentText(), QStringLiteral("sub/"));
            }();
            dialog.RzBtnCloseClick();
            return dialog.result();
        });
        QVERIFY(!dialog.Execute(prompts));
        // Closing answers false, but PathBoss keeps the folder that was entered.
        QCOMPARE(dialog.PathBoss, dir.filePath(QStringLiteral("sub")));
    }

    void saveModeAddsTheTypesExtension_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // FilterIndex counts types from 1: 1 is *.crpfls and 2 is *. The * type adds no extension,
        // and a name that already has one keeps it.
        QTest::newRow("container type") << 1 << "report"
                                        << "report.crpfls";
        QTest::newRow("any type") << 2 << "report"
                                  << "report";
        QTest::newRow("own extension kept") << 1 << "report.txt"
                                            << "report.txt";
    }

    void saveModeAddsTheTypesExtension()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QTemporaryDir dir;
        TDlgFileUniver dialog;
        dialog.FilterTipFile = ContainerFilter;
        dialog.DlgType = TDlgFileUniver::modSave;
        dialog.FilterIndex = quint16(type);
        dialog.Init();
        dialog.PathBoss = dir.path();
        ScriptedPrompts prompts;
        prompts.answerDialog(typeAndConfirm(typed));
        QVERIFY(dialog.Execute(prompts));
        QCOMPARE(dialog.FileName, dir.filePath(result));
        QCOMPARE(dialog.RzBtnOk->text(), QStringLiteral("Сохранить"));
    }

    // Open mode: a missing file is refused without a word; a pattern filters the list.
    void openModeNeedsAnExistingFile()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("here.txt")));
        TDlgFileUniver dialog;
        dialog.PathBoss = dir.path();
        ScriptedPrompts prompts;
        prompts.answerDialog([&](QDialog &) {
            dialog.RzComBoxNameFile->setEditText(QStringLiteral("missing.txt"));
            dialog.RzBtnOkClick();
            // A missing name neither accepts the dialog nor sets MResult, so the dialog keeps
            // running.
            const bool stayed = dialog.result() != QDialog::Accepted && !dialog.MResult;
            dialog.RzComBoxNameFile->setEditText(QStringLiteral("*.txt"));
            // A wildcard name sent through the key handler changes the list's filter instead of
            // confirming.
            dialog.RzComBoxNameFileKeyPress();
            const bool filtered = dialog.listFilter() == QStringLiteral("*.txt") && !dialog.MResult;
            dialog.RzComBoxNameFile->setEditText(QStringLiteral("here.txt"));
            dialog.RzBtnOkClick();
            // If either earlier check failed, the answer is Rejected, so Execute returns false and
            // the test fails.
            return stayed && filtered ? dialog.result() : int(QDialog::Rejected);
        });
        QVERIFY(dialog.Execute(prompts));
        QCOMPARE(dialog.FileName, dir.filePath(QStringLiteral("here.txt")));
        // prompts recorded only one entry, so refusing the missing name brought up no further
        // prompt.
        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(dialog.RzBtnOk->text(), QStringLiteral("Открыть"));
    }

    void typeChangeEmptiesTheName()
    {
        TDlgFileUniver dialog;
        dialog.FilterTipFile = ContainerFilter;
        dialog.Init();
        dialog.RzComBoxNameFile->setEditText(QStringLiteral("typed"));
        dialog.RzComBoxTip->setCurrentIndex(1);
        // The handler is called directly with the index just set, since the tests drive slots
        // without events.
        dialog.RzComBoxTipChange(1);
        QVERIFY(dialog.RzComBoxNameFile->currentText().isEmpty());
        // Combo index 1 maps to FilterIndex 2.
        QCOMPARE(dialog.FilterIndex, quint16(2));
        QCOMPARE(dialog.listFilter(), QStringLiteral("*"));
    }

    // A name already inside the history's text is not added again; the last name and folder are
    // offered next time; a later cancel answers false.
    void historyAndTheNextUse()
    {
        QTemporaryDir dir;
        TDlgFileUniver dialog;
        dialog.DlgType = TDlgFileUniver::modSave;
        dialog.FilterTipFile = QStringLiteral("Все файлы|*");
        dialog.Init();
        dialog.PathBoss = dir.path();
        ScriptedPrompts prompts;
        prompts.answerDialog(typeAndConfirm(QStringLiteral("data.txt")));
        QVERIFY(dialog.Execute(prompts));
        prompts.answerDialog(typeAndConfirm(QStringLiteral("a.txt")));
        QVERIFY(dialog.Execute(prompts));
        // "a.txt" occurs within the text "data.txt", so the second save does not add an entry.
        QCOMPARE(dialog.nameHistory(), QStringList{QStringLiteral("data.txt")});

        QString offered;
        prompts.answerDialog([&](QDialog &) {
            offered = dialog.RzComBoxNameFile->currentText();
            dialog.RzBtnCloseClick();
            return dialog.result();
        });
        QVERIFY(!dialog.Execute(prompts));
        QCOMPARE(offered, QStringLiteral("a.txt"));
        // After the cancel, FileName still holds the last confirmed file.
        QCOMPARE(dialog.FileName, dir.filePath(QStringLiteral("a.txt")));
    }

    void closingHidesTheNote()
    {
        TDlgFileUniver dialog;
        dialog.RzPanelRight->show();
        dialog.RzToolBtnBtnNote->setVisible(true);
        ScriptedPrompts prompts;
        prompts.answerDialog([&](QDialog &) {
            dialog.RzBtnCloseClick();
            return dialog.result();
        });
        dialog.Execute(prompts);
        QVERIFY(dialog.RzPanelRight->isHidden());
        QVERIFY(!dialog.RzToolBtnBtnNote->isVisible());
    }

    // The user's own files, not the root of the system, the first time.
    void startsInTheHomeFolder()
    {
        QTemporaryDir store;
        // Settings go to a temporary file, and the override is cleared at the end so later tests
        // use the default location.
        SettingsStore::setLocationOverride(store.filePath(QStringLiteral("quorvel.ini")));
        TDlgFileUniver plain;
        QCOMPARE(plain.PathBoss, QDir::homePath());
        TDlgFileUniver named;
        named.rememberFolderAs(QStringLiteral("OpenDialogAllFile"));
        QCOMPARE(named.PathBoss, QDir::homePath());
        SettingsStore::setLocationOverride({});
    }

    // The folder a dialog last showed comes back in the next run, for that dialog only, while it exists.
    void remembersItsFolderAcrossRuns()
    {
        QTemporaryDir store;
        SettingsStore::setLocationOverride(store.filePath(QStringLiteral("quorvel.ini")));
        QTemporaryDir dir;
        const QString used = dir.filePath(QStringLiteral("used"));
        QVERIFY(QDir().mkpath(used));
        {
            TDlgFileUniver first;
            first.rememberFolderAs(QStringLiteral("OpenDialogCptFile"));
            ScriptedPrompts prompts;
            prompts.answerDialog([&](QDialog &) {
                first.selectFolder(used);
                first.RzBtnCloseClick();
                return first.result();
            });
            first.Execute(prompts);
        }
        TDlgFileUniver again;
        again.rememberFolderAs(QStringLiteral("OpenDialogCptFile"));
        QCOMPARE(again.PathBoss, used);
        TDlgFileUniver other;
        other.rememberFolderAs(QStringLiteral("OpenDialogAllFile"));
        // The folder is stored under the name given to rememberFolderAs, so another name still
        // starts at home.
        QCOMPARE(other.PathBoss, QDir::homePath());

        // Once the remembered folder is deleted, the dialog falls back to the home folder.
        QVERIFY(QDir(used).removeRecursively());
        TDlgFileUniver gone;
        gone.rememberFolderAs(QStringLiteral("OpenDialogCptFile"));
        QCOMPARE(gone.PathBoss, QDir::homePath());
        SettingsStore::setLocationOverride({});
    }

    // Among many folders the selected one is in sight, however the tree fills in.
    void selectedFolderInSight()
    {
        QTemporaryDir dir;
        const QString many = dir.filePath(QStringLiteral("many"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("first"))));
        // Three-digit, zero-padded names make d000 to d299 sort in order, which puts d250 far
        // below the first screenful.
        for (int i = 0; i < 300; ++i)
            QVERIFY(QDir().mkpath(QStringLiteral("%1/d%2").arg(many).arg(i, 3, 10, QLatin1Char('0'))));
        TDlgFileUniver dialog;
        dialog.PathBoss = dir.filePath(QStringLiteral("first"));
        dialog.FormShow();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Chosen while its siblings are still loading, as when the user types a folder.
        dialog.selectFolder(QStringLiteral("%1/d250").arg(many));
        QTreeView *tree = dialog.RzShellTree1;
        // QTRY waits for the model to load the parent's 300 children, which arrive after the
        // selection.
        QTRY_COMPARE(tree->model()->rowCount(tree->currentIndex().parent()), 300);
        QTRY_VERIFY2(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())),
                     "the selected folder is scrolled into view");
        QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("d250"));
    }

    void encryptionDateInRussian()
    {
        // An English default locale shows the caption keeps its own day-first format. The locale
        // is restored before the comparison, so a failure does not leave it changed.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString caption = encryptionDateCaption(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 5)));
        QLocale::setDefault(QLocale::system());
        QCOMPARE(caption, QStringLiteral("05.03.2024 Время: 14:07:05"));
    }
};

QTEST_MAIN(TestFileUniver)
#include "test_file_univer.moc"
