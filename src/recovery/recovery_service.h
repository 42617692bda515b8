#pragma once

#include "recovery/recovery_record.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>
#include <optional>

struct AgeIdentity;
struct AgeRecipient;
class DocumentSnapshot;
class RecoveryFolder;
class RecoveryKeyStore;
class RichEdit;
class QTimer;

// A recovery file left by a program that did not end normally.
struct RecoveryLeftover
{
    QString path;
    std::optional<RecoveryRecord> record; // none when the file could not be read
    QString error;                        // why not
    QDateTime savedAt;                    // the record's time, else the file's
};

// Keeps an encrypted copy of every document with unsaved changes, at most one interval after a
// change, and drops it when the document is saved, closed or back as it was saved. The copies go
// to the recovery folder encrypted to the user's recovery key; without a key store nothing is
// written at all. The document is taken in slices on the event loop's thread, encrypted and
// written on a worker, and the worker's jobs run one after another in the order they were given,
// so a copy is never written after the order to remove it.
//
// The key store is asked only once something needs the key: the first copy of this run falls
// due, or programs that ended without cleaning up left copies. Asking may bring up the desktop's
// own prompt, so it waits while requests are held (one of the program's password dialogs is
// open). The store is asked at most once a run: after a refusal nothing is copied.
class RecoveryService : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultIntervalSeconds = 30;

    // Why copies cannot be kept.
    enum class Cause
    {
        NoKeyStore,    // no store answered, or the user declined it
        ForeignFolder, // the folder is a link, not a folder, or another user's
        FolderFailed,  // the folder could not be made or locked
    };

    RecoveryService(RecoveryKeyStore &keys, const QString &folder, QObject *parent = nullptr);
    ~RecoveryService() override;

    // Checks the folder, and asks for the key now if copies were left over. ready() follows
    // once the key is there, unavailable() once it is known that it will not be.
    void start();
    bool isReady() const;
    bool isUnavailable() const { return m_keyState == KeyState::Unavailable; }
    // While held, the key store is not asked; what was wanted meanwhile is asked on release.
    void holdKeyRequests(bool hold);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int intervalSeconds() const { return m_intervalSeconds; }
    void setIntervalSeconds(int seconds);

    // Watches an editor until it goes: describe gives everything of the record but the content
    // and the time. Returns the document's number in this program's folder.
    int watch(RichEdit &editor, std::function<RecoveryRecord()> describe);
    // Autosaves now whatever has changed (tests, and before a risky step).
    void autosaveNow();
    // The worker has written and removed everything it was given.
    void waitForWrites();

    // The recovery files of programs that did not end normally, read with the recovery key.
    QList<RecoveryLeftover> claimLeftovers();
    // The leftover becomes the watched document's file.
    bool adoptLeftover(const QString &path, int documentId);
    void discardLeftover(const QString &path);
    // Gives back the leftovers that were neither adopted nor discarded, for another time.
    void releaseLeftovers();

    // A normal end: every document was saved or given up, so nothing needs recovering.
    void finish();

signals:
    void ready();
    // reason: for the log.
    void unavailable(RecoveryService::Cause cause, const QString &reason);
    // A copy could not be written; the document itself is untouched.
    void writeFailed(const QString &error);
    // A document's copy is now on the disk (tests wait for it).
    void autosaved(int documentId);

private:
    struct Watched;
    enum class KeyState
    {
        NotWanted,
        Wanted, // waits for requests to be released
        Asked,
        Ready,
        Unavailable,
    };
    void identityReady(const QByteArray &identity);
    void becomeUnavailable(Cause cause, const QString &reason);
    void wantKey();
    void askIfFree();
    void changed(Watched &watched);
    void modificationChanged(Watched &watched, bool modified);
    void due(Watched &watched);
    void snapshotFinished(Watched &watched, const QByteArray &content);
    void discard(Watched &watched);
    void forget(int documentId);
    void stopSnapshot(Watched &watched);
    Watched *find(int documentId);

    RecoveryKeyStore &m_keys;
    std::unique_ptr<RecoveryFolder> m_folder;
    std::unique_ptr<AgeIdentity> m_identity;
    std::unique_ptr<AgeRecipient> m_recipient;
    bool m_enabled = true;
    KeyState m_keyState = KeyState::NotWanted;
    bool m_requestsHeld = false;
    int m_intervalSeconds = DefaultIntervalSeconds;
    int m_nextId = 1;
    std::map<int, std::unique_ptr<Watched>> m_watched;
    QThreadPool m_writer;
};
