#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class OwnFolder;
class QLockFile;

// The folder of recovery files. Every running program keeps its files in a subfolder of its own
// and holds a lock beside it while it runs, so that the files of a program that ended without
// cleaning up (a crash, a power cut) are told from those of another copy still running. Folders
// are made for the user alone (0700).
//
// The folder is used only while it is a real folder of the user's own, and inside it only what
// the program made is ever read or removed: subfolders and files by the names it gives them,
// real ones of the user's own, never through a link. Nothing is removed with its contents: a
// subfolder goes once its own files are gone and it is empty.
class RecoveryFolder
{
public:
    // root: where the subfolders go, e.g. the data folder + "/recovery".
    explicit RecoveryFolder(QString root);
    ~RecoveryFolder(); // lets the locks go; files stay where they are
    RecoveryFolder(const RecoveryFolder &) = delete;
    RecoveryFolder &operator=(const RecoveryFolder &) = delete;

    const QString &root() const { return m_root; }

    // Empty when the root may be used (missing, to be made, or a real folder of the user's
    // own); else why not.
    QString check() const;
    // Makes the root and this program's subfolder and locks it. Empty, or why it failed.
    QString open();
    bool isOpen() const { return m_sessionLock != nullptr; }
    // The file of one document of this program.
    QString pathFor(int documentId) const;

    // Whether programs that no longer run left files, without claiming them.
    bool hasLeftovers() const;
    // The files of programs that no longer run, oldest session first. Their subfolders stay
    // locked by this program until releaseLeftovers, so that a second copy does not offer them too.
    QStringList claimLeftovers();
    // Moves a claimed file into this program's subfolder as the document's file.
    bool adopt(const QString &leftover, int documentId);
    // Removes the claimed subfolders that hold no more documents, lets the others go.
    void releaseLeftovers();

    // Removes this program's files and subfolder: every document was saved or given up.
    void removeSession();

    // The names the program gives: a session's subfolder, a document's file, and the
    // half-written file a write leaves beside a document's file when it is cut short.
    static bool isSessionName(const QString &name);
    static bool isDocumentName(const QString &name);
    static bool isTemporaryName(const QString &name);

private:
    struct Claim
    {
        QString session;
        std::unique_ptr<QLockFile> lock;
    };
    QString lockPathFor(const QString &sessionName) const;
    bool claimed(const QString &sessionName) const;
    static QStringList sessionsOldestFirst(const OwnFolder &root);
    static QStringList documentsIn(const OwnFolder &root, const QString &session);
    // Removes the session's own files (its documents too, or only what writes left) and then
    // the subfolder if nothing else is in it.
    static void removeSessionFiles(OwnFolder &root, const QString &session, bool documents);

    QString m_root;
    QString m_sessionName;
    std::unique_ptr<QLockFile> m_sessionLock;
    std::vector<Claim> m_claims;
};

// The suffix of a recovery file.
inline const QString RecoveryFileSuffix = QStringLiteral(".age");
