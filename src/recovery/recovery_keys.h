#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Where the user's recovery identity (an age X25519 secret key) is kept. It is made once, the
// first time it is asked for, and never leaves the store except into this program's memory.
// fetch() answers later, once, with identityReady or unavailable.
class RecoveryKeyStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void fetch() = 0;

signals:
    // "AGE-SECRET-KEY-1…"; the receiver wipes its copies.
    void identityReady(const QByteArray &identity);
    void unavailable(const QString &reason);
};

// The desktop's secret store (Secret Service or KWallet, the Windows Credential Manager, the
// macOS keychain) through QtKeychain. Never falls back to a plain file: without a store there is
// no recovery.
class KeychainRecoveryKeyStore : public RecoveryKeyStore
{
    Q_OBJECT

public:
    explicit KeychainRecoveryKeyStore(QObject *parent = nullptr);
    void fetch() override;

private:
    void createIdentity();
};
