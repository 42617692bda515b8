// The autosave as the main window runs it: copies of unsaved documents, encrypted to the recovery
// key, gone once the document is saved or given up, and offered back after a crash.
#include "shell_fixture.h"

#include "age/age_keys.h"
#include "dialogs/recovery_dialog.h"
#include "document/doc_container.h"
#include "platform/codepage.h"
#include "recovery/recovery_keys.h"
#include "recovery/recovery_service.h"
#include "shell/document_recovery.h"
#include "shell/document_workflows.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace {

// The secret store of a test: the key it was given, or none at all (as when the user declines
// the desktop's prompt). It records every time it is asked, and whether one of the program's
// password dialogs was on the screen then.
class MemoryKeyStore : public RecoveryKeyStore
{
public:
    explicit MemoryKeyStore(std::optional<QByteArray> identity) : m_identity(std::move(identity)) {}

    void fetch() override
    {
        ++asked;
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
                return window->isVisible() && qobject_cast<const TFmInputPassword *>(window);
            }))
            ++askedOverAPasswordDialog;
        QTimer::singleShot(0, this, [this] {
            ++answered;
            if (m_identity)
                emit identityReady(*m_identity);
            else
                emit unavailable(QStringLiteral("no secret store"));
        });
    }

    int asked = 0;
    int answered = 0;
    int askedOverAPasswordDialog = 0;

private:
    std::optional<QByteArray> m_identity;
};

class RecoveryFixture : public ShellFixture
{
public:
    RecoveryFixture() : identity(AgeIdentity::generate()->toString()) {}
    // The program lets its lock go before its folder is removed.
    ~RecoveryFixture() { window.reset(); }

    // The program as it starts: the main window (with the document of the command line, if
    // any), shown, then the autosave with its key store (holding the key, or none), and
    // whatever that brings up at once.
    TFmViewText &startProgram(bool keyStore = true, const QStringList &arguments = {})
    {
        start(arguments, false);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        auto store = std::make_unique<MemoryKeyStore>(keyStore ? std::optional(identity) : std::nullopt);
        keys = store.get();
        window->startRecovery(std::move(store), folder());
        settle();
        return *window;
    }

    // Lets what the program started on the event loop run, the key store's answer included.
    // Counted in rounds of the event loop, not in time, so that a slow machine gets as far.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            (void)QTest::qWaitFor([&] { return !keys || keys->answered == keys->asked; }, 5000);
        }
    }

    RecoveryService &service() { return window->recovery()->service(); }

    QString folder() const { return m_files.filePath(QStringLiteral("recovery")); }
    QString path(const QString &name) const { return m_files.filePath(name); }

    QStringList recoveryFiles() const
    {
        QStringList files;
        QDirIterator it(folder(), {QStringLiteral("*.age")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // Autosaves every changed document and waits until the copies are on the disk.
    void autosave()
    {
        service().autosaveNow();
        settle(); // the first copy of a run asks for the key
        // The slices of the snapshots run on the event loop, the writes on the worker.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        QTest::qWait(50);
        service().waitForWrites();
        QCoreApplication::processEvents();
    }

    // What a program killed at this moment leaves: its copies in a folder no running program
    // holds. The window then goes without asking anything, as a killed program does.
    void crash()
    {
        const QString leftover =
            folder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(leftover);
        for (const QString &file : recoveryFiles())
            QFile::copy(file, leftover + QLatin1Char('/') + QFileInfo(file).fileName());
        window.reset();
        keys = nullptr;
    }

    // A program with one new, typed-into document, killed after its autosave.
    void crashWithAnUnsavedDocument()
    {
        startProgram();
        window->workflows().ActNewFileExecute();
        ShellFixture::type(window->activeEditWindow(), QStringLiteral("text"));
        autosave();
        crash();
    }

    // The recovery dialog answered with a choice (every row checked, as it opens); listed gets
    // the names it showed.
    void answerRecovery(RecoveryDialog::Choice choice, QStringList *listed = nullptr)
    {
        prompts.answerDialog([choice, listed](QDialog &dialog) {
            auto &recovery = static_cast<RecoveryDialog &>(dialog);
            if (listed)
                for (int row = 0; row < recovery.list()->topLevelItemCount(); ++row)
                    listed->append(recovery.list()->topLevelItem(row)->text(0));
            return int(choice);
        });
    }

    TFmEditWindow *windowNamed(const QString &name) const
    {
        for (TFmEditWindow *edit : window->editWindows())
            if (edit->NameFile == name)
                return edit;
        return nullptr;
    }

    // An encrypted document on the disk; its path.
    QString writeContainer(const QString &name, const QString &text, const QString &password)
    {
        DocWriteRequest request;
        request.passphrase = CodePage::passphraseBytes(password, CodePage::ansi());
        request.style.Type_Doc = TType_doc::Crp;
        const QByteArray payload =
            "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}\\f0\\fs24 " +
            text.toLatin1() + "\\par}";
        request.payload = payload;
        request.codePage = CodePage::ansi();
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        writeDocContainer(out, request);
        QFile file(path(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return path(name);
    }

    // ... opened as the user opens one; answered: the password dialog's answer is queued already.
    TFmEditWindow *openContainer(const QString &name, const QString &text, const QString &password,
                                 bool answer = true)
    {
        const QString written = writeContainer(name, text, password);
        if (answer)
            answerPassword(password);
        window->workflows().OpenFile(written);
        return windowNamed(written);
    }

    QByteArray identity;
    MemoryKeyStore *keys = nullptr; // the running program's

private:
    QTemporaryDir m_files;
};

bool containsText(const QByteArray &bytes, const QString &text)
{
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes.contains(text.toUtf8()) || bytes.contains(utf16) ||
           bytes.contains(CodePage::fromUnicode(text, CodePage::ansi()));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDocumentRecovery : public QObject
{
    Q_OBJECT

private slots:
    void documentsComeBackAfterACrashAsTheyWere()
    {
        RecoveryFixture f;
        f.startProgram();
        f.window->workflows().ActNewFileExecute();
        TFmEditWindow *untitled = f.window->activeEditWindow();
        ShellFixture::type(untitled, QStringLiteral("Черновик без имени"));
        untitled->RzRichEdit1->selectAll();
        ReportedCharFormat bold = untitled->RzRichEdit1->selectionCharFormat();
        bold.style |= FontStyle::Bold;
        untitled->RzRichEdit1->setSelectionCharFormat(bold);
        TFmEditWindow *secret = f.openContainer(QStringLiteral("secret.rtfcrp"),
                                                QStringLiteral("Secret start"), QStringLiteral("пароль 1"));
        QVERIFY(secret);
        secret->RzRichEdit1->moveCursor(QTextCursor::End);
        ShellFixture::type(secret, QStringLiteral(" и ещё строка"));
        const QByteArray untitledContent = untitled->RzRichEdit1->saveToData(CodePage::ansi());
        const QByteArray secretContent = secret->RzRichEdit1->saveToData(CodePage::ansi());

        f.autosave();
        const QStringList copies = f.recoveryFiles();
        QCOMPARE(copies.size(), 2);
        for (const QString &copy : copies) {
            const QByteArray bytes = fileBytes(copy);
            QVERIFY(bytes.startsWith("age-encryption.org/v1\n-> X25519 "));
            for (const QString &secretText : {QStringLiteral("Черновик"), QStringLiteral("ещё строка"),
                                              QStringLiteral("Secret start"), QStringLiteral("пароль 1")})
                QVERIFY2(!containsText(bytes, secretText), qPrintable(secretText));
        }

        f.crash();
        QStringList listed;
        f.answerRecovery(RecoveryDialog::Restore, &listed);
        f.startProgram();
        QVERIFY(f.prompts.allAnswered());
        listed.sort();
        QCOMPARE(listed, (QStringList{QStringLiteral("secret.rtfcrp"), QStringLiteral("Без имени~1")}));

        TFmEditWindow *restored = f.windowNamed(QStringLiteral("Без имени~1"));
        QVERIFY(restored);
        QCOMPARE(restored->Doc_N, 1);
        QCOMPARE(restored->windowTitle(), QStringLiteral("Без имени~1"));
        QVERIFY(restored->RzRichEdit1->isModified());
        QCOMPARE(restored->RzRichEdit1->saveToData(CodePage::ansi()), untitledContent);
        QVERIFY(restored->RzRichEdit1->selectionCharFormat().style & FontStyle::Bold);

        TFmEditWindow *reopened = f.windowNamed(f.path(QStringLiteral("secret.rtfcrp")));
        QVERIFY(reopened);
        QVERIFY(reopened->RzRichEdit1->isModified());
        QCOMPARE(reopened->KeyPass, QStringLiteral("пароль 1"));
        QCOMPARE(reopened->Type_Doc, TType_doc::Crp);
        QCOMPARE(reopened->RzRichEdit1->saveToData(CodePage::ansi()), secretContent);

        // Save writes the container where it was, under the password it had.
        f.window->mdiArea->setActiveSubWindow(reopened);
        QVERIFY(f.window->actions.ActSaveFile->isEnabled());
        f.window->workflows().SaveFileExist(*reopened);
        QFile saved(f.path(QStringLiteral("secret.rtfcrp")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const DocReadResult read = readDocContainer(
            saved, CodePage::passphraseBytes(QStringLiteral("пароль 1"), CodePage::ansi()), CodePage::ansi());
        QCOMPARE(read.status, DocReadStatus::Ok);
        QCOMPARE(read.content.payload, secretContent);
        // Its copy went with the save; the untitled one's stays.
        f.service().waitForWrites();
        QCOMPARE(f.recoveryFiles().size(), 1);
    }

    void theChoiceDecidesWhatBecomesOfTheCopies_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("confirmDelete");
        QTest::addColumn<int>("copiesAfter");
        QTest::addColumn<bool>("offeredAgain");
        QTest::newRow("later") << int(RecoveryDialog::Later) << false << 1 << true;
        QTest::newRow("delete") << int(RecoveryDialog::Delete) << true << 0 << false;
    }
    void theChoiceDecidesWhatBecomesOfTheCopies()
    {
        QFETCH(int, choice);
        QFETCH(bool, confirmDelete);
        QFETCH(int, copiesAfter);
        QFETCH(bool, offeredAgain);
        RecoveryFixture f;
        f.crashWithAnUnsavedDocument();

        f.answerRecovery(RecoveryDialog::Choice(choice));
        if (confirmDelete)
            f.prompts.answerMessage(0);
        f.startProgram();
        QVERIFY(f.prompts.allAnswered());
        QVERIFY(f.window->editWindows().isEmpty());
        QCOMPARE(f.recoveryFiles().size(), copiesAfter);

        // The next start offers what is left, and only that.
        f.window.reset();
        if (offeredAgain)
            f.answerRecovery(RecoveryDialog::Later);
        f.startProgram();
        QVERIFY(f.prompts.allAnswered());
    }

    void deleteAsksFirstAndNoGoesBackToTheList()
    {
        RecoveryFixture f;
        f.crashWithAnUnsavedDocument();

        f.answerRecovery(RecoveryDialog::Delete);
        f.prompts.answerMessage(1); // "Нет"
        f.answerRecovery(RecoveryDialog::Later);
        f.startProgram();
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.prompts.shown().at(1).text,
                 QStringLiteral("Удалить отмеченные копии? Несохранённые изменения в них будут потеряны."));
        QCOMPARE(f.recoveryFiles().size(), 1);
    }

    void aCopyGoesWithTheDocument_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed, answering no") << QStringLiteral("close");
        QTest::newRow("undone to what was saved") << QStringLiteral("undo");
        QTest::newRow("autosave switched off") << QStringLiteral("off");
        QTest::newRow("normal exit") << QStringLiteral("exit");
    }
    void aCopyGoesWithTheDocument()
    {
        QFETCH(QString, how);
        RecoveryFixture f;
        f.startProgram();
        TFmEditWindow *edit =
            f.openContainer(QStringLiteral("doc.rtfcrp"), QStringLiteral("Saved"), QStringLiteral("pw"));
        ShellFixture::type(edit, QStringLiteral("changed"));
        f.autosave();
        QCOMPARE(f.recoveryFiles().size(), 1);

        if (how == QStringLiteral("close")) {
            f.prompts.answerMessage(1); // "Нет"
            QVERIFY(edit->close());
        } else if (how == QStringLiteral("undo")) {
            edit->RzRichEdit1->undo();
            QVERIFY(!edit->RzRichEdit1->isModified());
        } else if (how == QStringLiteral("off")) {
            f.window->AutosaveOn->setChecked(false);
            QCOMPARE(f.store()->value(SettingsStore::Keys::AutosaveEnabled).toBool(), false);
            ShellFixture::type(edit, QStringLiteral(" more"));
            f.autosave();
        } else {
            f.prompts.answerMessage(1); // "Нет"
            QVERIFY(f.window->close());
            QVERIFY(QDir(f.folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.service().waitForWrites();
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.recoveryFiles(), QStringList());
    }

    // Declining the store (or having none) is told once, switches the autosave off for this run
    // only, and the store is not asked again.
    void aDeclinedStoreIsToldAndNotAskedAgain()
    {
        RecoveryFixture f;
        f.startProgram(false);
        QCOMPARE(f.keys->asked, 0);
        QVERIFY(!f.window->statusPanes->RzNotice->isVisibleTo(f.window.get()));
        QVERIFY(f.window->AutosaveOn->isChecked());

        f.window->workflows().ActNewFileExecute();
        ShellFixture::type(f.window->activeEditWindow(), QStringLiteral("never on the disk"));
        f.autosave();
        QCOMPARE(f.keys->asked, 1);
        QVERIFY(f.window->statusPanes->RzNotice->isVisibleTo(f.window.get()));
        QCOMPARE(f.window->statusPanes->RzNotice->text(),
                 QStringLiteral("Автосохранение недоступно: нет хранилища ключей"));
        QVERIFY(!f.window->AutosaveOn->isChecked());
        QVERIFY(!f.window->AutosaveOn->isEnabled());
        QCOMPARE(f.window->AutosaveOn->toolTip(),
                 QStringLiteral("Автосохранение недоступно: нет хранилища ключей"));
        QVERIFY(f.window->MenuAutosave->toolTipsVisible());
        for (QAction *item : f.window->MenuAutosave->actions())
            QVERIFY(!item->isEnabled() || item->isSeparator());
        // The user's choice stays for the next start.
        QCOMPARE(f.store()->value(SettingsStore::Keys::AutosaveEnabled, true).toBool(), true);

        f.window->statusPanes->RzNotice->hide();
        ShellFixture::type(f.window->activeEditWindow(), QStringLiteral(" and more"));
        f.autosave();
        f.window->workflows().ActNewFileExecute();
        ShellFixture::type(f.window->activeEditWindow(), QStringLiteral("another"));
        f.autosave();
        QCOMPARE(f.keys->asked, 1);
        QVERIFY(!f.window->statusPanes->RzNotice->isVisibleTo(f.window.get()));
        QVERIFY(!QFileInfo::exists(f.folder()));
    }

    // Opening a document and reading it asks nothing; the first copy that falls due asks once.
    void theStoreIsAskedOnlyWhenACopyFallsDue()
    {
        RecoveryFixture f;
        f.store()->setValue(SettingsStore::Keys::AutosaveInterval, 1);
        f.startProgram();
        TFmEditWindow *edit =
            f.openContainer(QStringLiteral("doc.rtfcrp"), QStringLiteral("Saved"), QStringLiteral("pw"));
        QVERIFY(edit);
        edit->RzRichEdit1->moveCursor(QTextCursor::End);
        QTest::qWait(1500);
        QCOMPARE(f.keys->asked, 0);
        QVERIFY(!QFileInfo::exists(f.folder()));

        QSignalSpy autosaved(&f.service(), &RecoveryService::autosaved);
        ShellFixture::type(edit, QStringLiteral(" changed"));
        QCOMPARE(f.keys->asked, 0); // a change alone: the copy is not due yet
        QVERIFY(autosaved.wait(10000));
        QCOMPARE(f.keys->asked, 1);
        QCOMPARE(f.recoveryFiles().size(), 1);
        ShellFixture::type(edit, QStringLiteral(" again"));
        QVERIFY(autosaved.wait(10000));
        QCOMPARE(f.keys->asked, 1);
    }

    // A copy falls due while the password dialog is open: the store is asked once it closed.
    void theStoreWaitsForThePasswordDialog()
    {
        RecoveryFixture f;
        f.store()->setValue(SettingsStore::Keys::AutosaveInterval, 1);
        f.startProgram();
        f.window->workflows().ActNewFileExecute();
        ShellFixture::type(f.window->activeEditWindow(), QStringLiteral("typed before"));

        const QString name = QStringLiteral("doc.rtfcrp");
        int askedWhileOpen = -1;
        f.prompts.answerDialog([&](QDialog &dialog) {
            auto &input = static_cast<TFmInputPassword &>(dialog);
            input.show();
            QTest::qWait(1800); // the copy falls due meanwhile
            askedWhileOpen = f.keys->asked;
            input.RzMaskEditPassword->setText(QStringLiteral("pw"));
            input.RzBitBtnOkClick();
            return input.result();
        });
        QSignalSpy autosaved(&f.service(), &RecoveryService::autosaved);
        QVERIFY(f.openContainer(name, QStringLiteral("Saved"), QStringLiteral("pw"), false));
        QCOMPARE(askedWhileOpen, 0);
        QVERIFY(autosaved.wait(10000));
        QCOMPARE(f.keys->asked, 1);
        QCOMPARE(f.keys->askedOverAPasswordDialog, 0);
    }

    // Copies left by a crash ask for the key at start-up, but only after the password of the
    // document named on the command line was given; they are offered after that.
    void leftoversWaitForTheCommandLineDocumentsPassword()
    {
        RecoveryFixture f;
        f.crashWithAnUnsavedDocument();
        const QString path =
            f.writeContainer(QStringLiteral("doc.rtfcrp"), QStringLiteral("Saved"), QStringLiteral("pw"));
        int askedWhileOpen = -1;
        f.prompts.answerDialog([&](QDialog &dialog) {
            auto &input = static_cast<TFmInputPassword &>(dialog);
            input.show();
            QTest::qWait(300);
            askedWhileOpen = f.keys->asked;
            input.RzMaskEditPassword->setText(QStringLiteral("pw"));
            input.RzBitBtnOkClick();
            return input.result();
        });
        f.answerRecovery(RecoveryDialog::Later);
        f.startProgram(true, {path});
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(askedWhileOpen, 0);
        QCOMPARE(f.keys->asked, 1);
        QCOMPARE(f.keys->askedOverAPasswordDialog, 0);
        QCOMPARE(f.prompts.shown().size(), 2);
        QCOMPARE(f.prompts.shown().at(0).caption, QStringLiteral("Пароль для шифрования"));
        QVERIFY(f.windowNamed(path));
    }

    // A recovery folder that is a link, a file or another user's is not used: the autosave is off
    // and says so, and whatever is there stays as it was.
    void aForeignFolderIsNotUsed()
    {
        RecoveryFixture f;
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        QVERIFY(QDir().mkpath(elsewhere.filePath(QStringLiteral("Work"))));
        QVERIFY(QFile::link(elsewhere.path(), f.folder()));
        QFile::setPermissions(elsewhere.path(), QFileDevice::Permissions(0x7755));
        const QFileDevice::Permissions before = QFile::permissions(elsewhere.path());

        f.startProgram();
        QCOMPARE(f.window->statusPanes->RzNotice->text(),
                 QStringLiteral("Автосохранение недоступно: папка копий не подходит"));
        QVERIFY(!f.window->AutosaveOn->isEnabled());
        QCOMPARE(f.window->AutosaveOn->toolTip(),
                 QStringLiteral("Папка для копий — ссылка, не папка или папка другого пользователя: ") +
                     QDir::toNativeSeparators(f.folder()));
        f.window->workflows().ActNewFileExecute();
        ShellFixture::type(f.window->activeEditWindow(), QStringLiteral("typed"));
        f.autosave();
        QCOMPARE(f.keys->asked, 0);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Work")});
        QCOMPARE(QFile::permissions(elsewhere.path()), before);
    }

    void theIntervalTimesTheCopy()
    {
        RecoveryFixture f;
        f.store()->setValue(SettingsStore::Keys::AutosaveInterval, 1);
        f.startProgram();
        QCOMPARE(f.service().intervalSeconds(), 1);
        f.window->workflows().ActNewFileExecute();
        QSignalSpy autosaved(&f.service(), &RecoveryService::autosaved);
        ShellFixture::type(f.window->activeEditWindow(), QStringLiteral("typed"));
        QVERIFY(autosaved.wait(10000));
        QCOMPARE(f.recoveryFiles().size(), 1);
        // The menu shows the interval it was given, checked.
        const QAction *checked = nullptr;
        for (QAction *item : f.window->MenuAutosave->actions())
            if (item->isCheckable() && item->isChecked() && item != f.window->AutosaveOn)
                checked = item;
        QVERIFY(checked);
        QCOMPARE(checked->text(), QStringLiteral("Каждые 1 с"));
    }
};

QTEST_MAIN(TestDocumentRecovery)
#include "test_document_recovery.moc"
