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
class RecoveryService : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultIntervalSeconds = 30;

    RecoveryService(RecoveryKeyStore &keys, const QString &folder, QObject *parent = nullptr);
    ~RecoveryService() override;

    // Asks the key store; ready() or unavailable() follows.
    void start();
    bool isReady() const;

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
    void unavailable(const QString &reason);
    // A copy could not be written; the document itself is untouched.
    void writeFailed(const QString &error);
    // A document's copy is now on the disk (tests wait for it).
    void autosaved(int documentId);

private:
    struct Watched;
    void identityReady(const QByteArray &identity);
    void becomeUnavailable(const QString &reason);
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
    bool m_unavailable = false;
    int m_intervalSeconds = DefaultIntervalSeconds;
    int m_nextId = 1;
    std::map<int, std::unique_ptr<Watched>> m_watched;
    QThreadPool m_writer;
};
