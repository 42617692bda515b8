/*
 * Autosaves each watched editor's unsaved document into an encrypted recovery file, and offers the
 * files that ended programs left behind. A key state (NotWanted, Wanted, Asked, Ready,
 * Unavailable) fetches the identity only when a copy falls due or leftovers exist, and opens the
 * session folder once the key arrives. For each editor, a single-shot timer starts a
 * DocumentSnapshot. Its content becomes a record, which a one-thread pool encrypts and writes.
 * Lambdas capture document ids, not Watched pointers, and look them up again, so late signals for
 * a forgotten editor do nothing.
 */
#include "recovery/recovery_service.h"

#include "age/age_keys.h"
#include "editor/richedit.h"
#include "platform/codepage.h"
#include "recovery/document_snapshot.h"
#include "recovery/recovery_file.h"
#include "recovery/recovery_folder.h"
#include "recovery/recovery_keys.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

// After a change spoiled a snapshot, the next try waits for a pause in the typing.
constexpr int RetryMilliseconds = 2000;

} // namespace

// Owned by m_watched through unique_ptr, so its address and its timer stay put while other
// documents come and go.
struct RecoveryService::Watched
{
    int id = 0;
    QPointer<RichEdit> editor;
    std::function<RecoveryRecord()> describe;
    QTimer timer;
    DocumentSnapshot *snapshot = nullptr;
    // Set when a write is queued, not when it completes, and cleared when a removal is queued.
    bool hasFile = false;
    bool dueWithoutKey = false; // its copy fell due before the key was there
};

RecoveryService::RecoveryService(RecoveryKeyStore &keys, const QString &folder, QObject *parent)
    : QObject(parent), m_keys(keys), m_folder(std::make_unique<RecoveryFolder>(folder))
{
    // One writer: copies and removals happen in the order they were given.
    m_writer.setMaxThreadCount(1);
    connect(&m_keys, &RecoveryKeyStore::identityReady, this, &RecoveryService::identityReady);
    connect(&m_keys, &RecoveryKeyStore::unavailable, this,
            [this](const QString &reason) { becomeUnavailable(Cause::NoKeyStore, reason); });
}

void RecoveryService::becomeUnavailable(Cause cause, const QString &reason)
{
    // Only the first cause is reported; later failures are dropped.
    if (m_keyState == KeyState::Unavailable)
        return;
    m_keyState = KeyState::Unavailable;
    for (auto &[id, watched] : m_watched) {
        // Timers are stopped so that no copy falls due afterwards, and pending due marks are
        // cleared.
        watched->timer.stop();
        watched->dueWithoutKey = false;
    }
    emit unavailable(cause, reason);
}

RecoveryService::~RecoveryService()
{
    // Writer tasks capture this and post back to it, so they must all end before the service goes.
    m_writer.waitForDone();
}

void RecoveryService::start()
{
    // A root that cannot be used stops everything before any key is asked for.
    if (const QString why = m_folder->check(); !why.isEmpty()) {
        becomeUnavailable(Cause::ForeignFolder, why);
        return;
    }
    // The key is asked for at start only when leftovers wait. Otherwise the first copy that falls
    // due asks for it.
    if (m_folder->hasLeftovers())
        wantKey();
}

void RecoveryService::holdKeyRequests(bool hold)
{
    m_requestsHeld = hold;
    // A request that was held while Wanted is sent now, from the event loop.
    if (!hold && m_keyState == KeyState::Wanted)
        QMetaObject::invokeMethod(this, &RecoveryService::askIfFree, Qt::QueuedConnection);
}

void RecoveryService::wantKey()
{
    // Only the first call moves the state on. Later calls, and calls after Asked, Ready or
    // Unavailable, do nothing.
    if (m_keyState != KeyState::NotWanted)
        return;
    m_keyState = KeyState::Wanted;
    // From the event loop: whatever the caller is about to open (a password dialog for the
    // document on the command line) is then open and holds the request.
    QMetaObject::invokeMethod(this, &RecoveryService::askIfFree, Qt::QueuedConnection);
}

void RecoveryService::askIfFree()
{
    // While requests are held, for example while a dialog is open, the state stays Wanted until
    // holdKeyRequests(false) calls this again.
    if (m_keyState != KeyState::Wanted || m_requestsHeld)
        return;
    m_keyState = KeyState::Asked;
    m_keys.fetch();
}

bool RecoveryService::isReady() const
{
    return m_recipient != nullptr && m_folder->isOpen();
}

void RecoveryService::identityReady(const QByteArray &identity)
{
    // An identity that arrives without having been asked for is ignored, for example after finish
    // set the state to Unavailable.
    if (m_keyState != KeyState::Asked)
        return;
    std::optional<AgeIdentity> parsed = AgeIdentity::parse(identity);
    if (!parsed) {
        becomeUnavailable(Cause::NoKeyStore, QStringLiteral("the recovery key is damaged"));
        return;
    }
    // The session folder is made only once a key exists, so a run that could never write copies
    // leaves no folder behind.
    if (const QString error = m_folder->open(); !error.isEmpty()) {
        // If the root is still usable, the failure came from creating or locking inside it
        // (FolderFailed). Otherwise the root itself became unusable.
        becomeUnavailable(m_folder->check().isEmpty() ? Cause::FolderFailed : Cause::ForeignFolder, error);
        return;
    }
    m_keyState = KeyState::Ready;
    m_identity = std::make_unique<AgeIdentity>(std::move(*parsed));
    m_recipient = std::make_unique<AgeRecipient>(m_identity->recipient());
    // Copies that fell due while the key was on its way are made now.
    for (auto &[id, watched] : m_watched) {
        // The flag is cleared before due runs. isReady is now true, so due makes the copy instead
        // of setting the flag again.
        if (std::exchange(watched->dueWithoutKey, false))
            due(*watched);
    }
    emit ready();
}

void RecoveryService::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    for (auto &[id, watched] : m_watched) {
        // Turning autosave on starts the wait for modified documents. Turning it off removes their
        // files.
        if (enabled)
            changed(*watched);
        else
            discard(*watched);
    }
}

void RecoveryService::setIntervalSeconds(int seconds)
{
    // Values below 1 become 1. The new interval applies from the next timer start.
    m_intervalSeconds = std::max(1, seconds);
}

int RecoveryService::watch(RichEdit &editor, std::function<RecoveryRecord()> describe)
{
    // Ids are never reused within a service, so a stale lambda cannot reach a later document.
    const int id = m_nextId++;
    auto watched = std::make_unique<Watched>();
    Watched &w = *watched;
    w.id = id;
    w.editor = &editor;
    w.describe = std::move(describe);
    w.timer.setSingleShot(true);
    connect(&w.timer, &QTimer::timeout, this, [this, id] {
        if (Watched *found = find(id))
            due(*found);
    });
    connect(&editor, &QTextEdit::textChanged, this, [this, id] {
        if (Watched *found = find(id))
            changed(*found);
    });
    connect(&editor, &RichEdit::modificationChanged, this, [this, id](bool modified) {
        if (Watched *found = find(id))
            modificationChanged(*found, modified);
    });
    connect(&editor, &RichEdit::documentReplaced, this, [this, id] {
        if (Watched *found = find(id))
            stopSnapshot(*found);
    });
    // Destroying an editor removes its recovery file and its entry.
    connect(&editor, &QObject::destroyed, this, [this, id] { forget(id); });
    m_watched.emplace(id, std::move(watched));
    return id;
}

RecoveryService::Watched *RecoveryService::find(int documentId)
{
    const auto it = m_watched.find(documentId);
    return it == m_watched.end() ? nullptr : it->second.get();
}

void RecoveryService::changed(Watched &watched)
{
    if (isUnavailable() || !m_enabled || !watched.editor || !watched.editor->isModified())
        return;
    // The first change after a copy starts the wait; later ones do not put it off, so a copy is
    // at most one interval old however long the typing goes on.
    if (!watched.timer.isActive() && !watched.snapshot)
        watched.timer.start(m_intervalSeconds * 1000);
}

void RecoveryService::modificationChanged(Watched &watched, bool modified)
{
    // Saved, or undone back to what was saved: the file on the disk is the document.
    if (!modified)
        discard(watched);
}

void RecoveryService::due(Watched &watched)
{
    // A snapshot already in flight will produce the copy, so none is started twice.
    if (isUnavailable() || !m_enabled || !watched.editor || !watched.editor->isModified() || watched.snapshot)
        return;
    if (!isReady()) {
        // Remembered so that identityReady makes this copy once the key is there.
        watched.dueWithoutKey = true;
        wantKey();
        return;
    }
    RichEdit &editor = *watched.editor;
    // Parented to the service, so it is deleted with the service if it never reports back.
    auto *snapshot = new DocumentSnapshot(*editor.document(), editor.saveOptions(CodePage::ansi()), this);
    watched.snapshot = snapshot;
    const int id = watched.id;
    connect(snapshot, &DocumentSnapshot::finished, this, [this, id](const QByteArray &content) {
        if (Watched *found = find(id))
            snapshotFinished(*found, content);
    });
    connect(snapshot, &DocumentSnapshot::spoiled, this, [this, id] {
        Watched *found = find(id);
        if (!found)
            return;
        stopSnapshot(*found);
        // The snapshot is dropped first; the retry then starts a fresh one after
        // RetryMilliseconds.
        found->timer.start(RetryMilliseconds);
    });
    snapshot->start();
}

void RecoveryService::stopSnapshot(Watched &watched)
{
    if (!watched.snapshot)
        return;
    // Disconnecting first makes any later signal from this snapshot do nothing. deleteLater is
    // used because this can run inside the snapshot's own signal.
    watched.snapshot->disconnect(this);
    watched.snapshot->deleteLater();
    watched.snapshot = nullptr;
}

void RecoveryService::snapshotFinished(Watched &watched, const QByteArray &content)
{
    stopSnapshot(watched);
    // describe supplies the window's details, and the snapshot supplies the content. The shared
    // pointer carries the record into the writer task.
    auto record = std::make_shared<RecoveryRecord>(watched.describe());
    record->content = content;
    record->savedAt = QDateTime::currentDateTimeUtc();
    // Set now so that a discard that follows queues the removal after this write. With one writer
    // thread, the removal runs after the write.
    watched.hasFile = true;
    const QString path = m_folder->pathFor(watched.id);
    // The recipient is copied by value, so the task reads no service member on the writer thread.
    const AgeRecipient recipient = *m_recipient;
    const int id = watched.id;
    m_writer.start([this, path, record, recipient, id] {
        const QString error = writeRecoveryFile(path, *record, recipient);
        // The plain record is wiped on the writer thread as soon as it is written.
        record->wipe();
        // The outcome is posted back to the service's thread as a queued call, so signals are
        // emitted there.
        QMetaObject::invokeMethod(
            this,
            [this, id, error] {
                if (!error.isEmpty())
                    emit writeFailed(error);
                else
                    emit autosaved(id);
            },
            Qt::QueuedConnection);
    });
}

void RecoveryService::discard(Watched &watched)
{
    watched.timer.stop();
    watched.dueWithoutKey = false;
    stopSnapshot(watched);
    // Without a file there is nothing to remove.
    if (!watched.hasFile)
        return;
    watched.hasFile = false;
    const QString path = m_folder->pathFor(watched.id);
    // The removal is queued behind any pending write to the same path.
    m_writer.start([path] { QFile::remove(path); });
}

void RecoveryService::forget(int documentId)
{
    Watched *watched = find(documentId);
    if (!watched)
        return;
    discard(*watched);
    // Erasing destroys the Watched entry and its timer.
    m_watched.erase(documentId);
}

void RecoveryService::autosaveNow()
{
    for (auto &[id, watched] : m_watched) {
        watched->timer.stop();
        // due skips documents that are unmodified or already being copied.
        due(*watched);
    }
}

void RecoveryService::waitForWrites()
{
    m_writer.waitForDone();
}

QList<RecoveryLeftover> RecoveryService::claimLeftovers()
{
    QList<RecoveryLeftover> leftovers;
    // Leftovers are read only with both the identity and an open session folder.
    if (!isReady())
        return leftovers;
    for (const QString &path : m_folder->claimLeftovers()) {
        RecoveryLeftover leftover;
        leftover.path = path;
        RecoveryFileRead read = readRecoveryFile(path, *m_identity);
        leftover.record = std::move(read.record);
        leftover.error = read.error;
        // When a file cannot be read, its modification time stands in for when it was saved.
        leftover.savedAt = leftover.record ? leftover.record->savedAt : QFileInfo(path).lastModified();
        leftovers.append(std::move(leftover));
    }
    return leftovers;
}

bool RecoveryService::adoptLeftover(const QString &path, int documentId)
{
    Watched *watched = find(documentId);
    // adopt moves the file to this session's path for the id. hasFile then lets a later discard
    // remove it.
    if (!watched || !m_folder->adopt(path, documentId))
        return false;
    watched->hasFile = true;
    return true;
}

void RecoveryService::discardLeftover(const QString &path)
{
    // The file is removed at once on the calling thread, not through the writer.
    QFile::remove(path);
}

void RecoveryService::releaseLeftovers()
{
    m_folder->releaseLeftovers();
}

void RecoveryService::finish()
{
    for (auto &[id, watched] : m_watched) {
        watched->timer.stop();
        stopSnapshot(*watched);
        if (watched->editor)
            watched->editor->disconnect(this);
    }
    m_watched.clear();
    // A key still on its way must not open a folder that nobody would remove.
    if (m_keyState != KeyState::Ready)
        m_keyState = KeyState::Unavailable;
    // Every queued write and removal completes before the folder's files are removed.
    m_writer.waitForDone();
    m_folder->releaseLeftovers();
    // Claimed sessions are let go first, then this session's copies and subfolder are removed.
    m_folder->removeSession();
}
