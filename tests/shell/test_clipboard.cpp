#include "shell_fixture.h"

#include "platform/clipboard_guard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(TType_doc)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {

const QString Hint = QStringLiteral("x-kde-passwordManagerHint");
const QString ClearedNotice = QStringLiteral("Буфер обмена очищен.");
const QString Odf = QStringLiteral("application/vnd.oasis.opendocument.text");

QClipboard *clipboard()
{
    return QApplication::clipboard();
}

// The main window, active, so the edit commands find the focused editor.
TFmViewText &startActive(ShellFixture &f)
{
    TFmViewText &w = f.start();
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("The main window did not become active.");
    return w;
}

// A document with a bold word and a second line, all of it selected.
TFmEditWindow *selectedDocument(ShellFixture &f, TType_doc type, bool age = false)
{
    const bool plain = type == TType_doc::TxT || type == TType_doc::CrpTxT;
    TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/doc"), type, plain);
    edit->AgeDocument = age;
    RichEdit *rich = edit->RzRichEdit1;
    rich->setFocus();
    rich->insertPlainText(QStringLiteral("Пароль: "));
    rich->setFontWeight(QFont::Bold);
    rich->insertPlainText(QStringLiteral("тайна"));
    rich->setFontWeight(QFont::Normal);
    rich->insertPlainText(QStringLiteral("\nвторая строка"));
    rich->selectAll();
    // The edit commands follow the selection once the event loop has turned.
    QCoreApplication::processEvents();
    return edit;
}

// The clipboard's formats and their contents; the ODF copy is left out, it carries its time.
QMap<QString, QByteArray> clipboardContents()
{
    QMap<QString, QByteArray> contents;
    const QMimeData *data = clipboard()->mimeData();
    for (const QString &format : data ? data->formats() : QStringList())
        contents.insert(format, format == Odf ? QByteArray() : data->data(format));
    return contents;
}

bool noticeShows(const TFmViewText &w, const QString &text)
{
    return w.statusPanes->RzNotice->isVisible() && w.statusPanes->RzNotice->text() == text;
}

} // namespace

class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    void init() { clipboard()->clear(); }

    // Copied or cut through the main window's commands: marked from an encrypted document only,
    // and with the same formats and contents a plain document's copy has.
    void copiesFromEncryptedDocumentsAreMarked_data()
    {
        QTest::addColumn<TType_doc>("type");
        QTest::addColumn<bool>("age");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("marked");
        QTest::newRow("rtfcrp") << TType_doc::Crp << false << false << true;
        QTest::newRow("txtcrp") << TType_doc::CrpTxT << false << false << true;
        QTest::newRow("rtfcrp, cut") << TType_doc::Crp << false << true << true;
        QTest::newRow("age") << TType_doc::None << true << false << true;
        QTest::newRow("rtf") << TType_doc::Rtf << false << false << false;
        QTest::newRow("txt") << TType_doc::TxT << false << false << false;
        QTest::newRow("unknown kind") << TType_doc::None << false << false << false;
    }
    void copiesFromEncryptedDocumentsAreMarked()
    {
        QFETCH(TType_doc, type);
        QFETCH(bool, age);
        QFETCH(bool, cut);
        QFETCH(bool, marked);
        ShellFixture f;
        TFmViewText &w = startActive(f);
        const bool plain = type == TType_doc::TxT || type == TType_doc::CrpTxT;
        selectedDocument(f, plain ? TType_doc::TxT : TType_doc::Rtf);
        w.actions.EditCopy1->trigger();
        const QMap<QString, QByteArray> unmarked = clipboardContents();
        QVERIFY(unmarked.contains(QStringLiteral("text/plain")));

        TFmEditWindow *edit = selectedDocument(f, type, age);
        (cut ? w.actions.EditCut1 : w.actions.EditCopy1)->trigger();
        QCOMPARE(ClipboardGuard::isSecret(clipboard()->mimeData()), marked);
        QCOMPARE(clipboard()->mimeData()->hasFormat(Hint), marked);
        QMap<QString, QByteArray> copied = clipboardContents();
        if (marked)
            QCOMPARE(copied.take(Hint), QByteArray("secret"));
        QCOMPARE(copied, unmarked);
        QCOMPARE(edit->RzRichEdit1->document()->isEmpty(), cut);
    }

    // A document turned into a container by the encryption switch is asked at the copy.
    void theKindAtTheCopyDecides()
    {
        ShellFixture f;
        TFmViewText &w = startActive(f);
        w.setEncryptionMode(false);
        selectedDocument(f, TType_doc::Rtf);
        w.actions.EditCopy1->trigger();
        QVERIFY(!ClipboardGuard::isSecret(clipboard()->mimeData()));
        w.actions.ActOnOffCript->trigger();
        w.actions.EditCopy1->trigger();
        QVERIFY(ClipboardGuard::isSecret(clipboard()->mimeData()));
    }

    // The interval comes from the settings store: whole seconds, 0 for never, the default else.
    void intervalFromTheSettings_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::chrono::milliseconds>("expected");
        QTest::newRow("unset") << QVariant() << std::chrono::milliseconds(30s);
        QTest::newRow("5") << QVariant(5) << std::chrono::milliseconds(5s);
        QTest::newRow("0: never") << QVariant(0) << 0ms;
        QTest::newRow("negative") << QVariant(-4) << std::chrono::milliseconds(30s);
        QTest::newRow("not a number") << QVariant(QStringLiteral("скоро")) << std::chrono::milliseconds(30s);
    }
    void intervalFromTheSettings()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::chrono::milliseconds, expected);
        ShellFixture f;
        if (stored.isValid())
            f.store()->setValue(SettingsStore::Keys::ClipboardClearSeconds, stored);
        QCOMPARE(f.start().clipboardGuard().clearAfter(), expected);
    }

    // With one second set: the encrypted document's copy goes and the status bar says so once;
    // a plain document's copy stays, without a word.
    void clearedAfterTheSetInterval_data()
    {
        QTest::addColumn<TType_doc>("type");
        QTest::newRow("encrypted") << TType_doc::Crp;
        QTest::newRow("plain") << TType_doc::Rtf;
    }
    void clearedAfterTheSetInterval()
    {
        QFETCH(TType_doc, type);
        ShellFixture f;
        f.store()->setValue(SettingsStore::Keys::ClipboardClearSeconds, 1);
        TFmViewText &w = startActive(f);
        selectedDocument(f, type);
        w.actions.EditCopy1->trigger();
        QVERIFY(!clipboard()->text().isEmpty());
        if (type == TType_doc::Rtf) {
            QTest::qWait(1500);
            QCOMPARE(clipboard()->text(), QStringLiteral("Пароль: тайна\nвторая строка"));
            QVERIFY(!w.statusPanes->RzNotice->isVisible());
            return;
        }
        QVERIFY(!noticeShows(w, ClearedNotice));
        QTRY_VERIFY_WITH_TIMEOUT(clipboard()->text().isEmpty(), 5000);
        QVERIFY(noticeShows(w, ClearedNotice));
    }

    // When the program ends, what it still holds in the clipboard goes; anything else stays.
    void clearedAtExit_data()
    {
        QTest::addColumn<TType_doc>("type");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("left");
        QTest::newRow("encrypted") << TType_doc::Crp << false << QString();
        QTest::newRow("encrypted, replaced") << TType_doc::Crp << true << QStringLiteral("чужой");
        QTest::newRow("plain") << TType_doc::Rtf << false << QStringLiteral("Пароль: тайна\nвторая строка");
    }
    void clearedAtExit()
    {
        QFETCH(TType_doc, type);
        QFETCH(bool, replaced);
        QFETCH(QString, left);
        ShellFixture f;
        f.store()->setValue(SettingsStore::Keys::ClipboardClearSeconds, 0);
        TFmViewText &w = startActive(f);
        selectedDocument(f, type);
        w.actions.EditCopy1->trigger();
        if (replaced)
            clipboard()->setText(QStringLiteral("чужой"));
        f.window.reset();
        QCOMPARE(clipboard()->text(), left);
    }
};

QTEST_MAIN(TestClipboard)
#include "test_clipboard.moc"
