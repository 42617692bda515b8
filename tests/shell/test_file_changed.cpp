// A document's file changed by another program while it was open: the question at Save, the
// offer to load it again when the window becomes active, and the quiet when nothing changed.
#include "shell_fixture.h"

#include "age/age_file.h"
#include "document/doc_container.h"
#include "platform/codepage.h"
#include "shell/document_workflows.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>

namespace {

const QString Password = QStringLiteral("pw");
const QString Mark = QStringLiteral(" [изменён на диске]");

QByteArray rtf(const QByteArray &word)
{
    return "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}\\f0\\fs24 " + word +
           "\\par}";
}

QByteArray container(const QByteArray &payload, const QString &password = Password)
{
    DocWriteRequest request;
    request.passphrase = CodePage::passphraseBytes(password, CodePage::ansi());
    request.payload = payload;
    request.codePage = CodePage::ansi();
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    writeDocContainer(out, request);
    return bytes;
}

enum class Kind
{
    Plain,
    Container,
    Age,
};

QByteArray age(const QByteArray &payload)
{
    AgeEncryptRequest request;
    request.passphrase = Password.toUtf8();
    request.workFactor = 10;
    QByteArray in = payload;
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (encryptAge(input, out, request).status != AgeStatus::Ok)
        qFatal("cannot encrypt a fixture");
    return bytes;
}

// The file of a document of the kind holding word.
QByteArray bytesOf(Kind kind, const QByteArray &word)
{
    switch (kind) {
    case Kind::Plain:
        return word;
    case Kind::Container:
        return container(rtf(word));
    case Kind::Age:
        return age(rtf(word));
    }
    return {};
}

QString nameOf(Kind kind)
{
    static const QString names[] = {QStringLiteral("doc.txt"), QStringLiteral("doc.rtfcrp"),
                                    QStringLiteral("doc.age")};
    return names[int(kind)];
}

QString savedQuestion(const QString &name)
{
    return QStringLiteral("Файл: ") + name +
           QStringLiteral(" изменён другой программой после открытия. Перезаписать его?");
}

QString reloadQuestion(const QString &name)
{
    return QStringLiteral("Файл: ") + name +
           QStringLiteral(" изменён другой программой. Загрузить его заново?");
}

// A folder with one document, opened; the test plays the other program.
class ChangedFixture : public DocumentFolderFixture
{
public:
    void writeFile(const QString &name, const QByteArray &bytes, int secondsLater = 0) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a fixture");
        // A real later write has a later time; the test sets it rather than waiting for it.
        if (secondsLater != 0)
            file.setFileTime(QDateTime::currentDateTime().addSecs(secondsLater),
                             QFileDevice::FileModificationTime);
    }

    TFmEditWindow *open(Kind kind, const QByteArray &word)
    {
        writeFile(nameOf(kind), bytesOf(kind, word));
        if (kind != Kind::Plain)
            answerPassword(Password);
        docs().OpenFile(path(nameOf(kind)));
        return window->activeEditWindow();
    }

    // The window made active again, as a click on it or on the main window would.
    void activate(TFmEditWindow *edit)
    {
        if (!m_other)
            m_other = addDocument(QStringLiteral("Без имени~1"));
        window->mdiArea->setActiveSubWindow(m_other);
        window->mdiArea->setActiveSubWindow(edit);
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const ScriptedPrompts::Shown &shown : prompts.shown())
            if (shown.kind == ScriptedPrompts::Kind::Message)
                texts.append(shown.text);
        return texts;
    }

private:
    TFmEditWindow *m_other = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestFileChanged : public QObject
{
    Q_OBJECT

private slots:
    // Each answer to the question at Save; nothing is written before it. (A plain document's
    // Save is always Save As, which asks about any existing file.)
    void saveAsksBeforeOverwritingAChangedFile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<int>("answer");
        QTest::newRow("Перезаписать") << Kind::Container << false << 0;
        QTest::newRow("Сохранить как") << Kind::Container << false << 1;
        QTest::newRow("Отменить") << Kind::Container << false << 2;
        QTest::newRow("Esc") << Kind::Container << false << int(Prompts::Dismissed);
        QTest::newRow("gone, Перезаписать") << Kind::Container << true << 0;
        QTest::newRow("gone, Отменить") << Kind::Container << true << 2;
        QTest::newRow("age, Перезаписать") << Kind::Age << false << 0;
        QTest::newRow("age, Отменить") << Kind::Age << false << 2;
    }
    void saveAsksBeforeOverwritingAChangedFile()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, removed);
        QFETCH(int, answer);
        ChangedFixture f;
        const QString name = nameOf(kind);
        const QByteArray theirs = bytesOf(kind, "theirs");
        TFmEditWindow *edit = f.open(kind, "first");
        QVERIFY(edit);
        ChangedFixture::type(edit, QStringLiteral("mine "));
        if (removed)
            QVERIFY(QFile::remove(f.path(name)));
        else
            f.writeFile(name, theirs, 10);

        f.prompts.clear();
        f.prompts.answerMessage(answer);
        if (answer == 1)
            f.prompts.answerFile(std::nullopt); // the save dialog, closed
        f.docs().SaveFileExist(*edit);

        QCOMPARE(f.messages(), QStringList{savedQuestion(name)});
        const ScriptedPrompts::Shown &question = f.prompts.shown().first();
        QCOMPARE(question.buttons,
                 (QStringList{QStringLiteral("Перезаписать"), QStringLiteral("Сохранить как"),
                              QStringLiteral("Отменить")}));
        QCOMPARE(question.escapeButton, 2);
        QVERIFY(f.prompts.allAnswered());
        if (answer == 1)
            QCOMPARE(f.prompts.shown().last().kind, ScriptedPrompts::Kind::SaveFile);

        const QByteArray before = removed ? QByteArray("<missing>") : theirs;
        if (answer == 0) {
            QVERIFY(f.readFile(name) != before);
            QVERIFY(!edit->RzRichEdit1->isModified());
            // What was written is ours now: the next save asks nothing.
            f.prompts.clear();
            ChangedFixture::type(edit, QStringLiteral("more "));
            f.docs().SaveFileExist(*edit);
            QVERIFY(f.prompts.shown().isEmpty());
        } else {
            QCOMPARE(f.readFile(name), before);
            QVERIFY(edit->RzRichEdit1->isModified());
        }
    }

    // Closing with "Да" while the save is called off keeps the window and the edits: the save
    // never happened, so closing would lose them.
    void closingKeepsTheWindowWhenTheSaveIsCalledOff()
    {
        ChangedFixture f;
        const QString name = nameOf(Kind::Container);
        TFmEditWindow *edit = f.open(Kind::Container, "first");
        QVERIFY(edit);
        ChangedFixture::type(edit, QStringLiteral("mine "));
        f.writeFile(name, bytesOf(Kind::Container, "theirs"), 10);

        f.prompts.clear();
        f.prompts.answerMessage(0); // "Да" to the close question
        f.prompts.answerMessage(2); // "Отменить" to the changed-on-disk question
        QVERIFY(!edit->close());
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.window->activeEditWindow(), edit);
        QVERIFY(edit->RzRichEdit1->isModified());
        QVERIFY(edit->RzRichEdit1->toPlainText().contains(QStringLiteral("mine ")));

        // Once the save is let through, the window closes.
        f.prompts.answerMessage(0);
        f.prompts.answerMessage(0);
        QVERIFY(edit->close());
    }

    // Our own saves, a file only touched and the activations ask nothing.
    void nothingChangedAsksNothing()
    {
        ChangedFixture f;
        const QString name = nameOf(Kind::Container);
        TFmEditWindow *edit = f.open(Kind::Container, "first");
        f.prompts.clear();
        f.activate(edit);
        ChangedFixture::type(edit, QStringLiteral("mine "));
        f.docs().SaveFileExist(*edit);
        f.activate(edit);
        ChangedFixture::type(edit, QStringLiteral("again "));
        f.docs().SaveFileExist(*edit);
        // Touched, same bytes.
        const QByteArray saved = f.readFile(name);
        f.writeFile(name, saved, 20);
        f.activate(edit);
        ChangedFixture::type(edit, QStringLiteral("third "));
        f.docs().SaveFileExist(*edit);
        QVERIFY2(f.prompts.shown().isEmpty(), qPrintable(f.prompts.shownTexts().join(u'|')));
        QVERIFY(!edit->windowTitle().endsWith(Mark));
        QVERIFY(f.readFile(name) != saved);

        // A plain document, opened and activated.
        TFmEditWindow *plain = f.open(Kind::Plain, "first");
        f.activate(plain);
        f.writeFile(nameOf(Kind::Plain), "first", 30);
        f.activate(plain);
        QVERIFY(f.prompts.shown().isEmpty());
    }

    // An unmodified document is offered the new file, once for each change on the disk.
    void activationOffersToLoadTheNewFile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("plain") << Kind::Plain;
        QTest::newRow("container") << Kind::Container;
        QTest::newRow("age") << Kind::Age;
    }
    void activationOffersToLoadTheNewFile()
    {
        QFETCH(Kind, kind);
        ChangedFixture f;
        const QString name = nameOf(kind);
        auto bytes = [kind](const QByteArray &word) { return bytesOf(kind, word); };
        TFmEditWindow *edit = f.open(kind, "first");

        // Declined: the caption tells, and the same disk state is not asked about again.
        f.writeFile(name, bytes("second"), 10);
        f.prompts.clear();
        f.prompts.answerMessage(1);
        f.activate(edit);
        f.activate(edit);
        QCOMPARE(f.messages(), QStringList{reloadQuestion(name)});
        QCOMPARE(f.prompts.shown().first().buttons,
                 (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
        QVERIFY(edit->RzRichEdit1->toPlainText().contains(QStringLiteral("first")));
        QVERIFY(edit->windowTitle().endsWith(Mark));

        // Changed once more: asked again; "Да" loads it with the password it was opened with.
        f.writeFile(name, bytes("third"), 20);
        f.prompts.clear();
        f.prompts.answerMessage(0);
        f.activate(edit);
        QCOMPARE(f.messages(), QStringList{reloadQuestion(name)});
        QVERIFY(f.prompts.allAnswered());
        QVERIFY(edit->RzRichEdit1->toPlainText().contains(QStringLiteral("third")));
        QVERIFY(!edit->RzRichEdit1->isModified());
        QVERIFY(!edit->windowTitle().endsWith(Mark));

        // Loaded is known: the next activation (and a save in place) ask nothing.
        f.prompts.clear();
        f.activate(edit);
        if (kind != Kind::Plain) {
            ChangedFixture::type(edit, QStringLiteral("mine "));
            f.docs().SaveFileExist(*edit);
        }
        QVERIFY(f.prompts.shown().isEmpty());
    }

    // The container now under another password: the one it was opened with fails, the dialog asks.
    void aNewPasswordIsAskedFor()
    {
        ChangedFixture f;
        TFmEditWindow *edit = f.open(Kind::Container, "first");
        f.writeFile(QStringLiteral("doc.rtfcrp"), container(rtf("second"), QStringLiteral("new")), 10);
        f.prompts.clear();
        f.prompts.answerMessage(0);
        f.answerPassword(QStringLiteral("new"));
        f.activate(edit);
        QVERIFY(f.prompts.allAnswered());
        QCOMPARE(f.prompts.shown().last().kind, ScriptedPrompts::Kind::Dialog);
        QCOMPARE(f.messages(), QStringList{reloadQuestion(QStringLiteral("doc.rtfcrp"))});
        QVERIFY(edit->RzRichEdit1->toPlainText().contains(QStringLiteral("second")));
        QCOMPARE(edit->KeyPass, QStringLiteral("new"));
    }

    // A modified document is not offered the file: its caption is marked and Save asks.
    void aModifiedDocumentIsOnlyMarked_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("plain") << Kind::Plain;
        QTest::newRow("container") << Kind::Container;
    }
    void aModifiedDocumentIsOnlyMarked()
    {
        QFETCH(Kind, kind);
        ChangedFixture f;
        const QString name = nameOf(kind);
        TFmEditWindow *edit = f.open(kind, "first");
        ChangedFixture::type(edit, QStringLiteral("mine "));
        const QByteArray theirs = bytesOf(kind, "theirs");
        f.writeFile(name, theirs, 10);
        f.prompts.clear();
        f.activate(edit);
        f.activate(edit);
        QVERIFY(f.prompts.shown().isEmpty());
        QVERIFY(edit->windowTitle().endsWith(Mark));
        QVERIFY(edit->RzRichEdit1->toPlainText().contains(QStringLiteral("mine")));
        if (kind == Kind::Plain)
            return;

        f.prompts.answerMessage(0);
        f.docs().SaveFileExist(*edit);
        QCOMPARE(f.messages(), QStringList{savedQuestion(name)});
        QVERIFY(!edit->windowTitle().endsWith(Mark));
        QVERIFY(f.readFile(name) != theirs);
    }

    // While the program is in front, the watcher brings the question without an activation.
    void aWatchedChangeAsksAtOnce()
    {
        ChangedFixture f;
        f.window->show();
        f.window->activateWindow();
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        TFmEditWindow *edit = f.open(Kind::Plain, "first");
        f.prompts.clear();
        f.prompts.answerMessage(0);
        f.writeFile(nameOf(Kind::Plain), "second", 10);
        QTRY_VERIFY(f.prompts.allAnswered());
        QCOMPARE(f.messages(), QStringList{reloadQuestion(nameOf(Kind::Plain))});
        QTRY_VERIFY(edit->RzRichEdit1->toPlainText().contains(QStringLiteral("second")));
    }
};

QTEST_MAIN(TestFileChanged)
#include "test_file_changed.moc"
