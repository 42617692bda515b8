// "Зашифровать файл" and "Расшифровать файл": the program's file dialogs and the password on the
// main thread, then the body on a worker of its own while the main window stays usable; the
// status bar's progress pane follows it and a message box reports the end.
#include "shell/viewtext.h"

#include "age/age_file.h"
#include "crypto/secure_wipe.h"
#include "dialogs/file_univer.h"
#include "dialogs/frame_info_file.h"
#include "dialogs/input_password.h"
#include "filecrypt/file_container.h"
#include "filecrypt/file_transfer.h"
#include "filecrypt/file_transfer_job.h"
#include "platform/codepage.h"
#include "platform/prompts.h"
#include "shell/age_file_job.h"
#include "shell/status_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolBar>

namespace {

const QString IoError = QStringLiteral("Ошибка ввода/вывода");
const QString ContainerFilter = QStringLiteral("Зашифрованный файл: *.crpfls|*.crpfls|Все файлы|*");

enum
{
    Yes = 0,
    No = 1,
    Abort = 2,
};

TDlgFileUniver *makeFileDialog(QWidget *parent, const QString &name, const QString &filter,
                               const QString &caption, TDlgFileUniver::TDlgType type)
{
    auto *dialog = new TDlgFileUniver(parent);
    dialog->rememberFolderAs(name);
    dialog->FilterTipFile = filter;
    dialog->setWindowTitle(caption);
    dialog->DlgType = type;
    dialog->Init();
    return dialog;
}

void wipe(QByteArray &bytes)
{
    secureWipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace

void TFmViewText::setUpFileDialogs()
{
    if (!OpenDialogAllFile) {
        OpenDialogAllFile =
            makeFileDialog(this, QStringLiteral("OpenDialogAllFile"), QStringLiteral("Все файлы|*.*"),
                           QStringLiteral("Выбрать файл"), TDlgFileUniver::modOpen);
        // age, an open format, comes after the program's own types.
        SaveDialogCptFile = makeFileDialog(
            this, QStringLiteral("SaveDialogCptFile"), ContainerFilter + QStringLiteral("|age: *.age|*.age"),
            QStringLiteral("Сохранить зашифрованный файл"), TDlgFileUniver::modSave);
    }
}

void TFmViewText::setUpDecryptDialogs()
{
    if (!OpenDialogCptFile) {
        OpenDialogCptFile = makeFileDialog(
            this, QStringLiteral("OpenDialogCptFile"), ContainerFilter + QStringLiteral("|age: *.age|*.age"),
            QStringLiteral("Выбрать зашифрованный файл"), TDlgFileUniver::modOpen);
        SaveDialogAllFile =
            makeFileDialog(this, QStringLiteral("SaveDialogAllFile"), QStringLiteral("Все файлы|*"),
                           QStringLiteral("Сохранить расшифрованный файл"), TDlgFileUniver::modSave);
        SaveDialogAllFile->RzPanelTop->setVisible(true);
        SaveDialogAllFile->FramInfo = new TFrameInfoFile(SaveDialogAllFile);
        SaveDialogAllFile->RzPanelTop->layout()->addWidget(SaveDialogAllFile->FramInfo);
        SaveDialogAllFile->RzMemoDopInfo->setReadOnly(true);
    }
}

int TFmViewText::overwriteQuestion(const QString &text, const QStringList &buttons)
{
    return m_prompts->message(
        attentionQuestion(MessageIcon::Warning, text, buttons, Yes, int(buttons.size()) - 1));
}

void TFmViewText::N10CriptClick()
{
    setUpFileDialogs();
    SaveDialogCptFile->RzPanelRight->setVisible(true);
    SaveDialogCptFile->RzMemoDopInfo->setReadOnly(false);
    SaveDialogCptFile->RzToolBtnBtnNote->setVisible(true);

    if (!OpenDialogAllFile->Execute(*m_prompts))
        return;
    const QString source = OpenDialogAllFile->FileName;
    if (QFile probe(source); !probe.open(QIODevice::ReadOnly)) {
        m_prompts->error(IoError, probe.errorString());
        return;
    }

    SaveDialogCptFile->PathBoss = OpenDialogAllFile->PathBoss;
    SaveDialogCptFile->FileName = defaultContainerPath(source);
    // The note panel is shown anew for every use; the memo keeps the previous note.
    SaveDialogCptFile->RzPanelRight->setVisible(true);
    SaveDialogCptFile->RzToolBtnBtnNote->setVisible(true);
    if (!SaveDialogCptFile->Execute(*m_prompts))
        return;
    const QString container = SaveDialogCptFile->FileName;
    if (QFileInfo::exists(container) &&
        overwriteQuestion(QStringLiteral("Файл: ") + QFileInfo(container).fileName() +
                              QStringLiteral(" существует. Перезаписать?"),
                          {QStringLiteral("Да"), QStringLiteral("Нет")}) == No)
        return;

    // Nothing is written until the password is known: cancelling leaves the disk as it was.
    FmInputPassword->setConfirmation(true);
    const int answer = m_prompts->execDialog(*FmInputPassword);
    FmInputPassword->setConfirmation(false);
    if (answer != int(ModalResult::Ok))
        return;

    if (container.endsWith(QStringLiteral(".age"), Qt::CaseInsensitive)) {
        // age keys a passphrase by its UTF-8 bytes, as every age tool does.
        startAgeTransfer(AgeFileJob::Direction::Encrypt, source, container, FmInputPassword->MPResult.toUtf8(),
                         [this] {
            return QStringLiteral("Файл: ") + SaveDialogCptFile->FileName + QStringLiteral(" зашифрован.");
        });
        return;
    }
    QByteArray password = CodePage::passphraseBytes(FmInputPassword->MPResult, CodePage::ansi());
    FileContainerKeys keys = fileContainerKeys(password, CodePage::ansi());
    wipe(password);
    const TDataCrpFile header =
        makeFileHeader(QFileInfo(source).fileName(), SaveDialogCptFile->RzMemoDopInfo->toPlainText(),
                       dataFileFromDateTime(QDateTime::currentDateTime()));
    TransferTask task;
    try {
        task = beginEncryption(source, OutputTarget(container), header, keys);
    } catch (const TransferError &e) {
        wipe(keys.password);
        m_prompts->error(IoError, e.message());
        return;
    }
    wipe(keys.password);
    startTransfer(std::move(task), [this] {
        return QStringLiteral("Файл: ") + SaveDialogCptFile->FileName + QStringLiteral(" зашифрован.");
    });
}

void TFmViewText::N11DeCriptClick()
{
    setUpDecryptDialogs();
    if (!OpenDialogCptFile->Execute(*m_prompts))
        return;
    decryptFileContainer(OpenDialogCptFile->FileName);
}

// The container comes as if chosen in the command's own open dialog, which then remembers it.
void TFmViewText::decryptFileContainer(const QString &path)
{
    setUpDecryptDialogs();
    OpenDialogCptFile->FileName = path;
    OpenDialogCptFile->PathBoss = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        m_prompts->error(IoError, file->errorString());
        return;
    }
    // An age file is told by its first bytes, whatever its name.
    if (probeAge(*file).isAge) {
        file.reset();
        decryptAgeFile(path);
        return;
    }
    switch (probeFileContainer(*file)) {
    case FileReadStatus::Ok:
        break;
    case FileReadStatus::NotContainer:
        m_prompts->error(QStringLiteral("Файл: ") + name + QStringLiteral(" не зашифрован этой программой."));
        return;
    case FileReadStatus::OtherVersion:
        m_prompts->error(QStringLiteral("Файл: ") + name +
                         QStringLiteral(" зашифрован другой версией программы."));
        return;
    default:
        m_prompts->error(IoError, file->errorString());
        return;
    }

    if (m_prompts->execDialog(*FmInputPassword) != int(ModalResult::Ok))
        return;
    QByteArray password = CodePage::passphraseBytes(FmInputPassword->MPResult, CodePage::ansi());
    FileContainerKeys keys = fileContainerKeys(password, CodePage::ansi());
    wipe(password);
    auto cipher = std::make_unique<T_TDCP_rc4>();
    const FileHeaderRead header = readFileContainerHeader(*file, *cipher, keys);
    wipe(keys.password);
    if (header.status == FileReadStatus::WrongPassword) {
        m_prompts->error(QStringLiteral("Не верный пароль."));
        return;
    }
    if (header.status != FileReadStatus::Ok) {
        m_prompts->error(IoError, file->errorString());
        return;
    }

    SaveDialogAllFile->PathBoss = OpenDialogCptFile->PathBoss;
    SaveDialogAllFile->FramInfo->RzLblNameFile->setText(header.data.Namefile);
    const QDateTime date = dateTimeFromDataFile(header.data.DataFile);
    SaveDialogAllFile->FramInfo->RzLblDateFile->setText(encryptionDateCaption(date));
    if (!header.data.Info.isEmpty()) {
        SaveDialogAllFile->RzPanelRight->setVisible(true);
        SaveDialogAllFile->RzToolBtnBtnNote->setVisible(true);
        SaveDialogAllFile->RzMemoDopInfo->setPlainText(header.data.Info);
    } else {
        SaveDialogAllFile->RzToolBtnBtnNote->setVisible(false);
    }
    // Only the stored name's last part is offered, so a container cannot aim at another folder.
    QString stored = safeStoredFileName(header.data.Namefile);
    if (stored.isEmpty())
        stored = QFileInfo(path).completeBaseName();
    SaveDialogAllFile->FileName = QDir(SaveDialogAllFile->PathBoss).filePath(stored);

    const QString target = chooseDecryptTarget();
    if (target.isEmpty())
        return;

    TransferTask task;
    try {
        task = beginDecryption(std::move(file), std::move(cipher), header.bodyBytes, OutputTarget(target));
    } catch (const TransferError &e) {
        m_prompts->error(IoError, e.message());
        return;
    }
    startTransfer(std::move(task), [this] {
        return QStringLiteral("Файл: ") + SaveDialogAllFile->FileName + QStringLiteral(" расшифрован.");
    });
}

// Where the decrypted file goes: the save dialog, asked again while the user declines to replace
// an existing file. Empty when the user gave up.
QString TFmViewText::chooseDecryptTarget()
{
    for (;;) {
        if (!SaveDialogAllFile->Execute(*m_prompts))
            return {};
        const QString target = SaveDialogAllFile->FileName;
        if (!QFileInfo::exists(target))
            return target;
        const int answer = overwriteQuestion(
            QStringLiteral("Файл: ") + target + QStringLiteral(" существует! Перезаписать?"),
            {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Прервать")});
        if (answer == Abort)
            return {};
        if (answer != No)
            return target;
    }
}

// An age file holds no name or note of its own: the offered name is the file's without ".age",
// the date its last change. The passphrase is checked by the decryption itself, on the worker.
void TFmViewText::decryptAgeFile(const QString &path)
{
    if (m_prompts->execDialog(*FmInputPassword) != int(ModalResult::Ok))
        return;
    const QFileInfo info(path);
    QString offered = info.fileName();
    if (offered.endsWith(QStringLiteral(".age"), Qt::CaseInsensitive) && offered.size() > 4)
        offered.chop(4);
    else
        offered += QStringLiteral(".out");
    SaveDialogAllFile->PathBoss = OpenDialogCptFile->PathBoss;
    SaveDialogAllFile->FramInfo->RzLblNameFile->setText(offered);
    const QDateTime date = info.lastModified();
    SaveDialogAllFile->FramInfo->RzLblDateFile->setText(encryptionDateCaption(date));
    SaveDialogAllFile->RzPanelRight->setVisible(false);
    SaveDialogAllFile->RzToolBtnBtnNote->setVisible(false);
    SaveDialogAllFile->FileName = QDir(SaveDialogAllFile->PathBoss).filePath(offered);

    const QString target = chooseDecryptTarget();
    if (target.isEmpty())
        return;
    // age keys a passphrase by its UTF-8 bytes, as every age tool does.
    startAgeTransfer(AgeFileJob::Direction::Decrypt, path, target, FmInputPassword->MPResult.toUtf8(), [this] {
        return QStringLiteral("Файл: ") + SaveDialogAllFile->FileName + QStringLiteral(" расшифрован.");
    });
}

// The body runs on a worker; the pane shows its percentage. Runs may overlap: they share the
// pane, as they share the dialogs.
void TFmViewText::startTransfer(TransferTask task, std::function<QString()> report)
{
    QProgressBar *pane = statusPanes->RzPrgrStat1;
    pane->setValue(0);
    pane->show();
    auto *job = new FileTransferJob(std::move(task), this);
    m_transfers.append(job);
    connect(job, &FileTransferJob::progress, pane, [pane](int percent) { pane->setValue(percent); });
    const auto finish = [this, job, pane] {
        m_transfers.removeOne(job);
        job->deleteLater();
        pane->hide();
        pane->setValue(0);
    };
    connect(job, &FileTransferJob::done, this, [this, finish, report] {
        finish();
        m_prompts->message({MessageIcon::Information,
                            MessageCaptions::Information,
                            report(),
                            {MessageCaptions::Ok},
                            0,
                            0,
                            {}});
    });
    connect(job, &FileTransferJob::failed, this, [this, finish, job](const QString &error) {
        const bool cancelled = m_cancellingTransfers;
        finish();
        Q_UNUSED(job);
        if (!cancelled)
            m_prompts->error(IoError, error);
    });
    job->start();
}

void TFmViewText::startAgeTransfer(AgeFileJob::Direction direction, const QString &source, const QString &target,
                                   const QByteArray &passphrase, std::function<QString()> report)
{
    QProgressBar *pane = statusPanes->RzPrgrStat1;
    // age tells no progress: the pane only shows that work goes on.
    pane->setRange(0, 0);
    pane->show();
    auto *job = new AgeFileJob(direction, source, target, passphrase, this);
    m_ageTransfers.append(job);
    const auto finish = [this, job, pane] {
        m_ageTransfers.removeOne(job);
        job->deleteLater();
        pane->setRange(0, 100);
        pane->hide();
        pane->setValue(0);
    };
    connect(job, &AgeFileJob::done, this, [this, finish, report] {
        finish();
        m_prompts->message({MessageIcon::Information,
                            MessageCaptions::Information,
                            report(),
                            {MessageCaptions::Ok},
                            0,
                            0,
                            {}});
    });
    connect(job, &AgeFileJob::failed, this, [this, finish](const QString &error, bool wrongPassphrase) {
        finish();
        if (wrongPassphrase)
            m_prompts->error(QStringLiteral("Не верный пароль."));
        else
            m_prompts->error(IoError, error);
    });
    job->start();
}

bool TFmViewText::transferRunning() const
{
    return !m_transfers.isEmpty() || !m_ageTransfers.isEmpty();
}

// At exit a running transfer is stopped on purpose, never cut off silently.
bool TFmViewText::stopTransfersForExit()
{
    if (!transferRunning())
        return true;
    if (m_prompts->message(attentionQuestion(
            MessageIcon::Warning, QStringLiteral("Идёт шифрование или расшифровка файла. Прервать и выйти?"),
            {QStringLiteral("Да"), QStringLiteral("Нет")}, No, No)) != Yes)
        return false;
    m_cancellingTransfers = true;
    for (FileTransferJob *job : std::as_const(m_transfers))
        job->cancel();
    // The jobs go with the window; each discards its output when it stops.
    qDeleteAll(m_transfers);
    m_transfers.clear();
    // An age job stops at its next read and leaves nothing; it reports to no one.
    qDeleteAll(m_ageTransfers);
    m_ageTransfers.clear();
    statusPanes->RzPrgrStat1->hide();
    statusPanes->RzPrgrStat1->setValue(0);
    return true;
}
