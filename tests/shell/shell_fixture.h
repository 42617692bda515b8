#pragma once

#include "dialogs/input_password.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/settings_store.h"
#include "shell/document_commands.h"
#include "shell/status_bar.h"
#include "shell/themes.h"
#include "shell/viewtext.h"
#include "support/scripted_prompts.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Records which document workflow the main window started, for which window or path.
class RecordingCommands : public DocumentCommands
{
public:
    QStringList calls;

    void OpenFile(const QString &NMFile) override { calls.append(QStringLiteral("OpenFile ") + NMFile); }
    // A recorded save succeeds as a real one would: the document is saved.
    void SaveFileExist(TFmEditWindow &window) override
    {
        calls.append(QStringLiteral("SaveFileExist ") + window.NameFile);
        window.RzRichEdit1->setModified(false);
    }
    void SaveAsFile(TFmEditWindow &window) override
    {
        calls.append(QStringLiteral("SaveAsFile ") + window.NameFile);
        window.RzRichEdit1->setModified(false);
    }
};

// A main window over a settings store of its own, with scripted prompts.
class ShellFixture
{
public:
    // As the program starts: its own settings, then the start theme.
    ShellFixture()
    {
        SettingsStore::setLocationOverride(m_dir.filePath(QStringLiteral("quorvel.ini")));
        Themes::apply(Themes::StartTheme);
    }
    ~ShellFixture() { SettingsStore::setLocationOverride({}); }

    std::unique_ptr<QSettings> store() const { return SettingsStore::open(); }

    // With recordWorkflows, the document workflows are only recorded, not run.
    TFmViewText &start(const QStringList &arguments = {}, bool recordWorkflows = true)
    {
        window = std::make_unique<TFmViewText>(arguments, &prompts);
        if (recordWorkflows)
            window->setDocumentCommands(&commands);
        return *window;
    }

    // A document window as the workflows make one: named, typed, given its menu entry, shown.
    TFmEditWindow *addDocument(const QString &name, TType_doc type = TType_doc::Rtf, bool plain = false)
    {
        auto *edit = new TFmEditWindow(*window);
        edit->RzRichEdit1->setPlainTextMode(plain);
        edit->NameFile = name;
        edit->Type_Doc = type;
        edit->setWindowTitle(name);
        edit->Menu_Handle = window->AddNameWindowtoMenu(name);
        window->mdiArea->addSubWindow(edit);
        edit->show();
        window->mdiArea->setActiveSubWindow(edit);
        return edit;
    }

    static void type(TFmEditWindow *edit, const QString &text)
    {
        edit->RzRichEdit1->setFocus();
        edit->RzRichEdit1->insertPlainText(text);
    }

    // The password dialog answered as a user would: typed (twice where it asks twice), then "Ок".
    void answerPassword(const QString &password)
    {
        prompts.answerDialog([password](QDialog &dialog) {
            auto &input = static_cast<TFmInputPassword &>(dialog);
            input.RzMaskEditPassword->setText(password);
            input.EditRepeatPassword->setText(password);
            input.RzBitBtnOkClick();
            return input.result();
        });
    }
    void answerPasswordCancel()
    {
        prompts.answerDialog([](QDialog &dialog) {
            static_cast<TFmInputPassword &>(dialog).RzBitBtnCloseClick();
            return dialog.result();
        });
    }

    ScriptedPrompts prompts;
    RecordingCommands commands;
    std::unique_ptr<TFmViewText> window;

private:
    QTemporaryDir m_dir;
};

// A main window whose document workflows really run, over a folder of files of the test's own.
class DocumentFolderFixture : public ShellFixture
{
public:
    DocumentFolderFixture() { start({}, false); }

    DocumentWorkflows &docs() { return window->workflows(); }
    QString path(const QString &name) const { return m_files.filePath(name); }

    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a fixture");
        return file.fileName();
    }

    // What the file holds; "<missing>" where there is none, so that it never equals content.
    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TFmEditWindow *active() const { return window->activeEditWindow(); }
    QString activeText() const { return active() ? active()->RzRichEdit1->toPlainText() : QString(); }

private:
    QTemporaryDir m_files;
};
