#pragma once

#include "shell/document_commands.h"

#include "age/age_keys.h"
#include "document/doc_container.h"
#include "platform/file_stamp.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QFileSystemWatcher;
class TFmViewText;
struct RecoveryRecord;

// The document commands of the main window: a new untitled document, opening a document from a
// file, saving it in place or under a new name and type, and the password change. Every
// question and message goes through the main window's prompts.
class DocumentWorkflows : public DocumentCommands
{
public:
    explicit DocumentWorkflows(TFmViewText &view) : m_view(view) {}

    void ActNewFileExecute();
    void ActOpenFileExecute() { OpenFile(QString()); }
    void ActSaveFileExecute();
    void ActSaveAsExecute();
    void ChangePassword();

    void OpenFile(const QString &NMFile) override;
    // A document brought back from its autosave, in a new window, modified, with its name, type,
    // password and map styles as they were. Null when its content does not load.
    TFmEditWindow *RestoreDocument(const RecoveryRecord &record);
    void SaveFileExist(TFmEditWindow &WinEdit) override;
    void SaveAsFile(TFmEditWindow &EditWindow) override;
    // An unmodified document whose file changed is offered to be loaded again; a modified one
    // has its caption marked and is asked about at Save.
    void checkFileOnDisk(TFmEditWindow &window) override;

    // The Save As dialog's file type as the user last left it.
    int lastSaveFilterIndex() const { return m_saveFilterIndex; }

private:
    // The password dialog; with confirm, the password is typed twice. Returns a ModalResult.
    int askPassword(bool confirm);
    // What one try of a password to open a document came to.
    enum class PasswordTry
    {
        Accepted,
        Wrong,
        Failed, // said why; the open ends
    };
    // Tries passwords on a document being opened until one is accepted: first, without a word,
    // known (the password it was opened with), then what the dialog gives, where the user chose
    // so the last accepted one again. A wrong one typed is said and asked again, unless the
    // reused one was wrong. False when the user gave up or a try failed.
    bool tryPasswords(const QString &known, QString &password,
                      const std::function<PasswordTry(const QString &)> &attempt);
    // For writing: asks while the window has no password. False when the user gave up.
    bool obtainWritePassword(TFmEditWindow &window);

    // Both write through a temporary file that is read back before it replaces the target; the
    // container is also deciphered again in memory and compared with the document. Empty on
    // success, otherwise why it failed.
    QString writeContainer(TFmEditWindow &window, const QString &path, int olderVersion,
                           const QString &backup = {});
    QString writePlain(TFmEditWindow &window, const QString &path);

    QString writeAge(TFmEditWindow &window, const QString &path);
    // An age document's payload: with the password (checked on a worker while a progress waits),
    // or, for one encrypted to keys, with the identities of a key file the user chooses.
    // A known password is tried first, silently; when it fails, the dialog asks.
    bool readAgeDocument(const QString &path, QString &password, QList<AgeIdentity> &identities,
                         QByteArray &payload, const QString &knownPassword = {});
    bool readAgeDocumentWithKey(const QString &path, QList<AgeIdentity> &identities, QByteArray &payload);

    // What Open reads from a document's file, before a window holds it.
    struct LoadedDocument
    {
        TType_doc type = TType_doc::None;
        bool age = false;
        bool container = false;
        QString password;
        QList<AgeIdentity> identities;
        DocContainerContent content;
        FileStamp stamp;
    };
    // Reads the document at path, asking for its password (after trying knownPassword, if any);
    // false when it could not be read (the user was told why) or the user gave up.
    bool readDocument(const QString &path, LoadedDocument &document, const QString &knownPassword = {});
    void loadIntoWindow(TFmEditWindow &window, LoadedDocument &document);

    void setTextMode(TFmEditWindow &window, bool plainText);
    void showDocumentMap(TFmEditWindow &window, bool plainText);
    // The "Без имени~N" name with the lowest free N, taken; 0 when all are in use.
    int takeUntitledNumber(int preferred = 0);

    enum class DiskAnswer
    {
        Write,
        SaveAs,
        Cancel,
    };
    // Before a save in place: whether the file is still what the window read or last wrote, and
    // if not, what the user wants.
    DiskAnswer confirmFileOnDisk(TFmEditWindow &window);
    void markChangedOnDisk(TFmEditWindow &window, bool changed);
    // A hint only: the watcher tells early of a change while the program is in front; the
    // checks at Save and activation do not wait for it.
    void watchFile(const QString &path);
    void fileChangedOnDisk(const QString &path);

    void afterSaveAs(TFmEditWindow &window);
    void finishSave(TFmEditWindow &window);
    QString shortCaption(const TFmEditWindow &window) const;

    TFmViewText &m_view;
    int m_saveFilterIndex = 1;
    int m_openFilterIndex = 1;
    QFileSystemWatcher *m_diskWatcher = nullptr;
    bool m_checkingDisk = false;
};
