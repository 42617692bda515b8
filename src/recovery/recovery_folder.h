#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QLockFile;

// The folder of recovery files. Every running program keeps its files in a subfolder of its own
// and holds a lock beside it while it runs, so that the files of a program that ended without
// cleaning up (a crash, a power cut) are told from those of another copy still running. Folders
// are made for the user alone (0700).
class RecoveryFolder
{
public:
    // root: where the subfolders go, e.g. the data folder + "/recovery".
    explicit RecoveryFolder(QString root);
    ~RecoveryFolder(); // lets the locks go; files stay where they are
    RecoveryFolder(const RecoveryFolder &) = delete;
    RecoveryFolder &operator=(const RecoveryFolder &) = delete;

    const QString &root() const { return m_root; }

    // Makes the root and this program's subfolder and locks it. Empty, or why it failed.
    QString open();
    bool isOpen() const { return m_sessionLock != nullptr; }
    // The file of one document of this program.
    QString pathFor(int documentId) const;

    // The files of programs that no longer run, oldest session first. Their subfolders stay
    // locked by this program until releaseLeftovers, so that a second copy does not offer them too.
    QStringList claimLeftovers();
    // Moves a claimed file into this program's subfolder as the document's file.
    bool adopt(const QString &leftover, int documentId);
    // Removes the claimed subfolders that hold no more documents, lets the others go.
    void releaseLeftovers();

    // Removes this program's subfolder with everything in it: every document was saved or given up.
    void removeSession();

private:
    struct Claim
    {
        QString folder;
        std::unique_ptr<QLockFile> lock;
    };
    QString lockPathFor(const QString &sessionName) const;
    static void removeFolderIfNoDocuments(const QString &folder);

    QString m_root;
    QString m_sessionName;
    std::unique_ptr<QLockFile> m_sessionLock;
    std::vector<Claim> m_claims;
};

// The suffix of a recovery file.
inline const QString RecoveryFileSuffix = QStringLiteral(".age");
