#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <memory>

class PasswordPromptWatch;
class RecoveryKeyStore;
class RecoveryService;
class TFmEditWindow;
class TFmViewText;
struct RecoveryLeftover;

// The main window's side of the autosave: every editor window is watched from its creation, the
// copies a crash left behind are offered at start-up ("Восстановление документов"), and a
// missing key store or an unusable folder is told once in the status bar and in the autosave
// menu. Neither the key store nor the offer comes up while a password dialog of the program is
// open: the desktop's prompt would take the keys typed for the document.
class DocumentRecovery : public QObject
{
    Q_OBJECT

public:
    // The status bar's message when no secret store answers.
    static inline const QString UnavailableMessage =
        QStringLiteral("Автосохранение недоступно: нет хранилища ключей");
    // ... when the recovery folder is a link, not a folder, or another user's, and when it
    // could not be made. The autosave menu tells the folder too.
    static inline const QString ForeignFolderMessage =
        QStringLiteral("Автосохранение недоступно: папка копий не подходит");
    static inline const QString FolderFailedMessage =
        QStringLiteral("Автосохранение недоступно: нет папки для копий");
    static inline const QString ForeignFolderDetail =
        QStringLiteral("Папка для копий — ссылка, не папка или папка другого пользователя: ");
    static inline const QString FolderFailedDetail = QStringLiteral("Не удалось создать папку для копий: ");

    // folder: where the copies go; keys: the user's secret store.
    DocumentRecovery(TFmViewText &view, std::unique_ptr<RecoveryKeyStore> keys, const QString &folder);
    ~DocumentRecovery() override;

    void start();
    void watch(TFmEditWindow &window);
    RecoveryService &service() { return *m_service; }

    // A normal end: every window was saved or given up.
    void finish();

    // The program's recovery folder under the user's data folder.
    static QString defaultFolder();

private:
    void keyReady();
    void offerLeftovers();
    void restore(QList<RecoveryLeftover> &leftovers, const QList<int> &rows);
    bool confirmDelete();

    TFmViewText &m_view;
    std::unique_ptr<RecoveryKeyStore> m_keys;
    std::unique_ptr<RecoveryService> m_service;
    QString m_folder;
    PasswordPromptWatch *m_passwordPrompts = nullptr;
    bool m_offerWaits = false; // the key came while a password dialog was open
    std::map<const TFmEditWindow *, int> m_documentIds;
};
