// Opening an age document: the header tells whether a password or a key opens it, before either
// is asked for.
#include "shell/document_workflows.h"

#include "age/age_file.h"
#include "crypto/secure_wipe.h"
#include "dialogs/input_password.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "platform/system_memory.h"
#include "shell/age_document_reader.h"
#include "shell/viewtext.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

namespace {

// Why a passphrase check of this work factor is not even tried; empty when it may be. The
// memory bound keeps a hostile or careless file from driving the computer into swap.
QString workFactorRefusal(int workFactor, const AgeDecryptKeys &keys)
{
    if (workFactor > keys.maxWorkFactor)
        return QStringLiteral("Трудоёмкость проверки пароля (scrypt %1) выше предела %2, заданного в "
                              "настройке AgeMaxWorkFactor.")
            .arg(workFactor)
            .arg(keys.maxWorkFactor);
    if (keys.maxScryptMemory > 0 && ageScryptMemoryBytes(workFactor) > keys.maxScryptMemory)
        return QStringLiteral("Для проверки пароля нужно %1 МБ памяти (scrypt %2), больше половины памяти "
                              "компьютера (%3 МБ).")
            .arg(ageScryptMemoryBytes(workFactor) >> 20)
            .arg(workFactor)
            .arg(physicalMemoryBytes() >> 20);
    return {};
}

AgeDecryptKeys passphraseBounds()
{
    AgeDecryptKeys keys;
    keys.maxWorkFactor = SettingsStore::readAgeMaxWorkFactor();
    keys.maxScryptMemory = physicalMemoryBytes() / 2;
    return keys;
}

} // namespace

bool DocumentWorkflows::readAgeDocument(const QString &path, QString &password,
                                        QList<AgeIdentity> &identities, QByteArray &payload,
                                        const QString &knownPassword)
{
    Prompts &prompts = m_view.prompts();
    const QString openError = QStringLiteral("Ошибка при открытии файла: ") + path;
    AgeHeaderSummary summary;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            prompts.error(openError, file.errorString());
            return false;
        }
        summary = summarizeAge(file);
    }
    if (summary.status != AgeStatus::Ok) {
        prompts.error(openError, ageStatusText(summary.status));
        return false;
    }
    if (summary.scryptWorkFactor == 0)
        return readAgeDocumentWithKey(path, identities, payload);
    const AgeDecryptKeys bounds = passphraseBounds();
    if (const QString refusal = workFactorRefusal(summary.scryptWorkFactor, bounds); !refusal.isEmpty()) {
        prompts.error(openError, refusal);
        return false;
    }

    // As for a container: a wrong passphrase asks again, unless the last accepted one is to be
    // used without asking.
    return tryPasswords(knownPassword, password, [&](const QString &tried) {
        AgeDecryptKeys keys = bounds;
        keys.passphrase = tried.toUtf8();
        AgeDocumentReader reader(path, keys);
        secureWipe(keys.passphrase->data(), size_t(keys.passphrase->size()));
        if (!prompts.waitForWork(QStringLiteral("Проверка пароля…"), reader.finished()))
            return PasswordTry::Failed;
        AgeFileRead read = reader.take();
        if (read.result.status == AgeStatus::NoMatch)
            return PasswordTry::Wrong;
        if (read.result.status != AgeStatus::Ok) {
            prompts.error(openError, ageStatusText(read.result.status));
            return PasswordTry::Failed;
        }
        payload = std::move(read.payload);
        return PasswordTry::Accepted;
    });
}

// No password opens a document encrypted to keys: say so, and take the identities of a key file
// as age-keygen writes it, until one opens it or the user gives up.
bool DocumentWorkflows::readAgeDocumentWithKey(const QString &path, QList<AgeIdentity> &identities,
                                               QByteArray &payload)
{
    Prompts &prompts = m_view.prompts();
    const QStringList buttons = {QStringLiteral("Выбрать файл ключа…"), QStringLiteral("Закрыть")};
    for (;;) {
        MessageRequest question =
            attentionQuestion(MessageIcon::Information,
                              QStringLiteral("Документ зашифрован ключом age, а не паролем."), buttons, 0, 1);
        question.details = QStringLiteral("Его открывает файл ключа (identity), созданный age-keygen.");
        if (prompts.message(question) != 0)
            return false;
        const auto chosen = prompts.openFileName(
            {QStringLiteral("Файл ключа age"),
             {QStringLiteral("Все файлы (*)"), QStringLiteral("Ключи age (*.txt *.key)")},
             1,
             QString()});
        if (!chosen)
            return false;
        QString error;
        AgeDecryptKeys keys;
        keys.identities = readAgeIdentityFile(chosen->path, &error);
        if (keys.identities.isEmpty()) {
            prompts.error(QStringLiteral("Файл: ") + QFileInfo(chosen->path).fileName() +
                              QStringLiteral(" не является файлом ключа age."),
                          error);
            continue;
        }
        AgeFileRead read = readAgeFile(path, keys);
        if (read.result.status == AgeStatus::NoMatch) {
            prompts.error(QStringLiteral("Ключ не подходит к этому документу."));
            continue;
        }
        if (read.result.status != AgeStatus::Ok) {
            prompts.error(QStringLiteral("Ошибка при открытии файла: ") + path,
                          ageStatusText(read.result.status));
            return false;
        }
        identities = keys.identities;
        payload = std::move(read.payload);
        return true;
    }
}
