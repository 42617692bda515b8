#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <memory>

class RecoveryKeyStore;
class RecoveryService;
class TFmEditWindow;
class TFmViewText;
struct RecoveryLeftover;

// The main window's side of the autosave: every editor window is watched from its creation, the
// copies a crash left behind are offered at start-up ("Восстановление документов"), and a
// missing key store is told once in the status bar.
class DocumentRecovery : public QObject
{
    Q_OBJECT

public:
    // The status bar's message when no secret store answers.
    static inline const QString UnavailableMessage = QStringLiteral("Автосохранение недоступно: нет хранилища ключей");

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
    void offerLeftovers();
    void restore(QList<RecoveryLeftover> &leftovers, const QList<int> &rows);
    bool confirmDelete();

    TFmViewText &m_view;
    std::unique_ptr<RecoveryKeyStore> m_keys;
    std::unique_ptr<RecoveryService> m_service;
    std::map<const TFmEditWindow *, int> m_documentIds;
};
