/*
 * Connects the autosave service to the main window. The constructor builds a RecoveryService over
 * the given key store and folder and routes its signals to the status bar and the autosave menu.
 * watch registers each editor window with a callback that snapshots the window into a
 * RecoveryRecord, and m_documentIds keeps the id the service gave it. When the service reports its
 * key ready, the leftovers of an earlier run are claimed, shown in a RecoveryDialog, restored or
 * discarded by checked row, and released again; a PasswordPromptWatch holds back both the
 * service's key requests and this offer while a password dialog is open.
 */
#include "shell/document_recovery.h"

#include "dialogs/recovery_dialog.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/password_prompt_watch.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "recovery/recovery_keys.h"
#include "recovery/recovery_service.h"
#include "shell/document_workflows.h"
#include "shell/status_bar.h"
#include "shell/viewtext.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

DocumentRecovery::DocumentRecovery(TFmViewText &view, std::unique_ptr<RecoveryKeyStore> keys,
                                   const QString &folder)
    : QObject(&view), m_view(view), m_keys(std::move(keys)),
      m_service(std::make_unique<RecoveryService>(*m_keys, folder)), m_folder(folder)
{
    m_passwordPrompts = new PasswordPromptWatch(this);
    // The hold is set from the current state before the connection, so a password dialog already
    // open at this point holds key requests too.
    m_service->holdKeyRequests(m_passwordPrompts->isOpen());
    connect(m_passwordPrompts, &PasswordPromptWatch::openChanged, this, [this](bool open) {
        m_service->holdKeyRequests(open);
        // std::exchange reads the flag and clears it at once, so each postponed offer is replayed
        // at most once; the queued call runs the offer only after this handler has returned.
        if (!open && std::exchange(m_offerWaits, false))
            QMetaObject::invokeMethod(this, &DocumentRecovery::offerLeftovers, Qt::QueuedConnection);
    });
    connect(m_service.get(), &RecoveryService::ready, this, &DocumentRecovery::keyReady);
    connect(m_service.get(), &RecoveryService::unavailable, this,
            [this](RecoveryService::Cause cause, const QString &reason) {
                // Each cause gives one short notice for the status bar and one longer detail for
                // the autosave menu; any cause other than the two folder cases keeps the key-store
                // message for both.
                qWarning("Autosave is off: %s", qPrintable(reason));
                QString notice = UnavailableMessage;
                QString detail = UnavailableMessage;
                if (cause == RecoveryService::Cause::ForeignFolder) {
                    notice = ForeignFolderMessage;
                    detail = ForeignFolderDetail + QDir::toNativeSeparators(m_folder);
                } else if (cause == RecoveryService::Cause::FolderFailed) {
                    notice = FolderFailedMessage;
                    detail = FolderFailedDetail + QDir::toNativeSeparators(m_folder);
                }
                m_view.statusPanes->showNotice(notice);
                m_view.showAutosaveUnavailable(detail);
            });
    connect(m_service.get(), &RecoveryService::writeFailed, this,
            [](const QString &error) { qWarning("An autosave failed: %s", qPrintable(error)); });
}

DocumentRecovery::~DocumentRecovery() = default;

QString DocumentRecovery::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery");
}

void DocumentRecovery::start()
{
    m_service->setEnabled(SettingsStore::readAutosaveEnabled());
    m_service->setIntervalSeconds(SettingsStore::readAutosaveInterval());
    m_service->start();
}

void DocumentRecovery::watch(TFmEditWindow &window)
{
    const QPointer<TFmEditWindow> guarded(&window);
    // The service gets a lambda that reads the window through a QPointer: once the window is
    // destroyed the lambda returns a default-constructed record instead of reading freed memory.
    const int id = m_service->watch(*window.RzRichEdit1, [guarded] {
        RecoveryRecord record;
        if (!guarded)
            return record;
        const TFmEditWindow &w = *guarded;
        record.fileName = w.NameFile;
        record.title = w.windowTitle();
        record.type = w.Type_Doc;
        record.version = w.Version;
        record.style = {w.FntBookMark, w.ShowMapDoc, w.Type_Doc};
        record.plainText = w.RzRichEdit1->isPlainTextMode();
        record.encoding = w.RzRichEdit1->textEncoding();
        record.ageDocument = w.AgeDocument;
        record.untitledNumber = w.Doc_N;
        // The password goes into the record, and RestoreDocument puts it back into KeyPass, so a
        // restored encrypted document can be saved again.
        record.password = w.KeyPass;
        return record;
    });
    m_documentIds[&window] = id;
    // The map key is captured as a plain pointer and only used to erase, so the entry goes away
    // with the window and restore never finds a dead window.
    connect(&window, &QObject::destroyed, this, [this, key = &window] { m_documentIds.erase(key); });
}

void DocumentRecovery::finish()
{
    m_service->finish();
}

bool DocumentRecovery::confirmDelete()
{
    const int answer = m_view.prompts().message(attentionQuestion(
        MessageIcon::Warning,
        QStringLiteral("Удалить отмеченные копии? Несохранённые изменения в них будут потеряны."),
        {QStringLiteral("Да"), QStringLiteral("Нет")}, 1, 1));
    // Of the buttons, 0 is "Да"; both the default and Esc are 1, "Нет", so only an explicit yes
    // deletes the checked copies.
    return answer == 0;
}

void DocumentRecovery::keyReady()
{
    // A key that arrives while a password dialog is open only sets m_offerWaits; the openChanged
    // handler runs the offer once the dialog closes.
    if (m_passwordPrompts->isOpen())
        m_offerWaits = true;
    else
        offerLeftovers();
}

void DocumentRecovery::offerLeftovers()
{
    // Claimed leftovers must be released on every path, including the one where none were found.
    QList<RecoveryLeftover> leftovers = m_service->claimLeftovers();
    if (leftovers.isEmpty()) {
        m_service->releaseLeftovers();
        return;
    }
    QList<RecoveryDialogEntry> entries;
    for (const RecoveryLeftover &leftover : leftovers) {
        RecoveryDialogEntry entry;
        entry.savedAt = leftover.savedAt;
        entry.readable = leftover.record.has_value();
        if (leftover.record) {
            const RecoveryRecord &record = *leftover.record;
            // An untitled record's fileName is shown as it stands, with no path; a named one shows
            // only its file name and keeps the full path.
            entry.name = record.untitledNumber > 0 ? record.fileName : QFileInfo(record.fileName).fileName();
            entry.path = record.untitledNumber > 0 ? QString() : record.fileName;
        } else {
            // A copy whose record could not be read is listed under the name of its own file, with
            // readable false.
            entry.name = QFileInfo(leftover.path).fileName();
        }
        entries.append(entry);
    }

    for (;;) {
        RecoveryDialog dialog(entries, &m_view);
        // Rows returned by the dialog index leftovers directly, since entries were appended in the
        // same order.
        const int choice = m_view.prompts().execDialog(dialog);
        const QList<int> rows = dialog.checkedRows();
        if (choice == RecoveryDialog::Restore) {
            restore(leftovers, rows);
            break;
        }
        if (choice == RecoveryDialog::Delete) {
            // Declining the delete confirmation builds and shows a new dialog over the same
            // entries.
            if (!confirmDelete())
                continue;
            for (int row : rows)
                m_service->discardLeftover(leftovers[row].path);
        }
        break;
    }
    // The decrypted records hold document text and passwords; they are wiped whatever the user
    // chose, before the service gets the leftovers back.
    for (RecoveryLeftover &leftover : leftovers)
        if (leftover.record)
            leftover.record->wipe();
    m_service->releaseLeftovers();
}

void DocumentRecovery::restore(QList<RecoveryLeftover> &leftovers, const QList<int> &rows)
{
    QStringList failed;
    for (int row : rows) {
        RecoveryLeftover &leftover = leftovers[row];
        TFmEditWindow *window =
            leftover.record ? m_view.workflows().RestoreDocument(*leftover.record) : nullptr;
        // Adopting needs the watch id of the new window; a record that could not be read, a
        // restore that returned nullptr, or a window with no id all end in failed.
        const auto id = window ? m_documentIds.find(window) : m_documentIds.end();
        if (id == m_documentIds.end() || !m_service->adoptLeftover(leftover.path, id->second))
            failed.append(leftover.record ? leftover.record->fileName : QFileInfo(leftover.path).fileName());
    }
    // What could not be brought back stays for another start.
    if (!failed.isEmpty())
        m_view.prompts().error(QStringLiteral("Не удалось восстановить: ") +
                               failed.join(QStringLiteral(", ")));
}
