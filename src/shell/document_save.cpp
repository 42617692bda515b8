// Saving a document in place or under a new name and file type, as a container or a plain file.
#include "shell/document_workflows.h"

#include "age/age_file.h"
#include "crypto/secure_wipe.h"
#include "dialogs/input_password.h"
#include "document/doc_container.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/codepage.h"
#include "platform/file_stamp.h"
#include "platform/path_shortening.h"
#include "platform/prompts.h"
#include "platform/verified_write.h"
#include "shell/viewtext.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// The 1-based position of a filter in this list is the filterIndex used below: 1 to 4 are the
// SaveTypes rows, 5 is all files, 6 is age.
const QStringList SaveFilters =
    fileDialogFilters(u"Файл с шифрованием - RTFCRP |*.rtfcrp|Файл с шифрованием txt - TXTCRP|*.txtcrp|"
                      u"Файл RTF|*.rtf|Текстовый файл TXT|*.txt|Все файлы|*.*")
    // An open format any age tool reads, after the program's own types.
    + QStringList{QStringLiteral("Документ age (*.age)")};

constexpr int CaptionMargin = 80;

// What each file type of the Save As dialog makes of the document.
struct SaveType
{
    const char16_t *extension; // nullptr: the name as typed
    bool plainText;
    bool encrypted;
    TType_doc type;
};

// Row filterIndex - 1 describes the filter of that number, so the order must follow the first four
// filters.
const SaveType SaveTypes[] = {
    {u".rtfcrp", false, true, TType_doc::Crp},
    {u".txtcrp", true, true, TType_doc::CrpTxT},
    {u".rtf", false, false, TType_doc::Rtf},
    {u".txt", true, false, TType_doc::TxT},
};
// Filter 5 keeps the typed name and leaves the window's type, text mode and age state as they
// were.
constexpr int AllFilesType = 5;
constexpr int AgeType = 6;

// Button indexes returned by prompts.message.
enum Answer
{
    First = 0,
    Second = 1,
};

// The path with its extension (of the file name, not of a folder) replaced or added.
QString withExtension(const QString &path, const QString &extension)
{
    // Either separator ends the folder part, so a dot in a folder is never taken for the
    // extension: "C:\a.b\doc" with ".txt" gives "C:\a.b\doc.txt", while "/x/doc.rtf" gives
    // "/x/doc.txt".
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + extension;
}

QString withoutExtension(const QString &path)
{
    return withExtension(path, QString());
}

// The first button is the default, Esc answers with the third.
MessageRequest question(const QString &text, const QStringList &buttons)
{
    return attentionQuestion(MessageIcon::Warning, text, buttons, 0, 2);
}

// An age document opened with a key is saved to that key's recipient: no password is asked.
bool savedToAgeKey(const TFmEditWindow &window)
{
    // Both conditions are needed: an age document with no identities is one that uses a password.
    return window.AgeDocument && !window.AgeIdentities.isEmpty();
}

// An older structure can be kept only for a version the reader takes without a style block.
int writableOlderVersion(int version)
{
    // A version below 10 or past LastOlderVersion gives 0, which writes the current structure; for
    // example 9 gives 0.
    return version >= 10 && version <= DocContainer::LastOlderVersion ? version : 0;
}

// The window remembers what it wrote, to tell a later change by another program from its own.
QString writeAndStamp(TFmEditWindow &window, const QString &path, QByteArrayView bytes,
                      const QString &backup = {})
{
    // Only a successful write updates the stamp and clears DiskToldAbout; a failed one leaves the
    // stamp of the last good write.
    QString error = VerifiedWrite::writeFile(path, bytes, backup);
    if (error.isEmpty()) {
        window.DiskStamp = FileStamp::ofWritten(path, bytes);
        window.DiskToldAbout = {};
    }
    return error;
}

} // namespace

void DocumentWorkflows::ActSaveFileExecute()
{
    if (TFmEditWindow *window = m_view.activeEditWindow())
        SaveFileExist(*window);
}

void DocumentWorkflows::ActSaveAsExecute()
{
    if (TFmEditWindow *window = m_view.activeEditWindow())
        SaveAsFile(*window);
}

QString DocumentWorkflows::shortCaption(const TFmEditWindow &window) const
{
    return shortenPath(window.NameFile, window.fontMetrics(), window.width() - CaptionMargin);
}

QString DocumentWorkflows::writeContainer(TFmEditWindow &window, const QString &path, int olderVersion,
                                          const QString &backup)
{
    // One code page serves the payload, the passphrase bytes and the read-back, so the check
    // decodes exactly what was written.
    const int codePage = CodePage::ansi();
    QByteArray payload = window.RzRichEdit1->saveToData(codePage);
    DocWriteRequest request;
    request.passphrase = CodePage::passphraseBytes(window.KeyPass, codePage);
    request.style = {window.FntBookMark, window.ShowMapDoc, window.Type_Doc};
    request.payload = payload;
    request.codePage = codePage;
    request.olderVersion = olderVersion;

    QByteArray bytes;
    QString error;
    try {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        // Anything this or the read-back throws as a std::exception becomes the returned error
        // text, and the file is not touched.
        writeDocContainer(out, request);

        // Read back with the same key before the file is touched: a save that could not be
        // opened again is a failed save.
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        DocReadResult check = readDocContainer(in, request.passphrase, codePage);
        // Style is compared only for the current structure; an older structure has no style block
        // to compare.
        const bool same = check.status == DocReadStatus::Ok && check.content.payload == payload &&
                          (olderVersion != 0 || (check.content.style.FntBookMark == window.FntBookMark &&
                                                 check.content.style.ShowMapDoc == window.ShowMapDoc));
        // The read-back copy holds the plain text and is wiped whether or not it matched.
        secureWipe(check.content.payload.data(), size_t(check.content.payload.size()));
        if (same)
            error = writeAndStamp(window, path, bytes, backup);
        else
            error = QStringLiteral("Записанный документ не читается так, как был записан.");
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // These wipes follow the try block, so they run on success, on mismatch and after an exception
    // alike.
    secureWipe(payload.data(), size_t(payload.size()));
    secureWipe(request.passphrase.data(), size_t(request.passphrase.size()));
    return error;
}

// The document in an age file under its password, checked by opening it again before it takes
// the file's place.
QString DocumentWorkflows::writeAge(TFmEditWindow &window, const QString &path)
{
    QByteArray payload = window.RzRichEdit1->saveToData(CodePage::ansi());
    AgeEncryptRequest request;
    // With a key the document is encrypted to each identity's recipient; otherwise to the password
    // as UTF-8, the same encoding the open path uses.
    const bool toKey = savedToAgeKey(window);
    if (toKey) {
        for (const AgeIdentity &identity : window.AgeIdentities)
            request.recipients.append(identity.recipient());
    } else {
        request.passphrase = window.KeyPass.toUtf8();
    }
    QByteArray bytes;
    QString error;
    {
        QBuffer in(&payload);
        in.open(QIODevice::ReadOnly);
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        const AgeEncryptResult written = encryptAge(in, out, request);
        // A failed encryption leaves error set, which skips the read-back and the write.
        if (written.status != AgeStatus::Ok)
            error = ageStatusText(written.status);
    }
    if (error.isEmpty()) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QByteArray check;
        QBuffer out(&check);
        out.open(QIODevice::WriteOnly);
        AgeDecryptKeys keys;
        if (toKey)
            keys.identities = window.AgeIdentities;
        else
            keys.passphrase = request.passphrase;
        const AgeDecryptResult read = decryptAge(in, out, keys);
        // The read-back must match the saved payload byte for byte before the file is written.
        const bool same = read.status == AgeStatus::Ok && check == payload;
        secureWipe(check.data(), size_t(check.size()));
        if (keys.passphrase)
            secureWipe(keys.passphrase->data(), size_t(keys.passphrase->size()));
        error = same ? writeAndStamp(window, path, bytes)
                     : QStringLiteral("Записанный документ не читается так, как был записан.");
    }
    secureWipe(payload.data(), size_t(payload.size()));
    if (request.passphrase)
        secureWipe(request.passphrase->data(), size_t(request.passphrase->size()));
    return error;
}

QString DocumentWorkflows::writePlain(TFmEditWindow &window, const QString &path)
{
    // A plain file is written without a read-back check.
    return writeAndStamp(window, path, window.RzRichEdit1->saveToData(CodePage::ansi()));
}

void DocumentWorkflows::SaveAsFile(TFmEditWindow &EditWindow)
{
    Prompts &prompts = m_view.prompts();
    // With encryption on, the password is obtained before the dialog opens, unless the document is
    // saved to an age key.
    if (m_view.Shifr && !savedToAgeKey(EditWindow) && !obtainWritePassword(EditWindow))
        return;

    // The proposed filter follows the window: age gives 6, encryption on gives 1, otherwise the
    // document type; the last chosen filter stays only when none of these applies, e.g. a TxT
    // document with encryption off gets 4.
    int filterIndex = m_saveFilterIndex;
    if (EditWindow.AgeDocument)
        filterIndex = AgeType;
    else if (m_view.Shifr)
        filterIndex = 1;
    else if (EditWindow.Type_Doc == TType_doc::Crp)
        filterIndex = 1;
    else if (EditWindow.Type_Doc == TType_doc::CrpTxT)
        filterIndex = 2;
    else if (EditWindow.Type_Doc == TType_doc::Rtf)
        filterIndex = 3;
    else if (EditWindow.Type_Doc == TType_doc::TxT)
        filterIndex = 4;
    // The name is proposed without its extension, since the chosen filter decides it.
    QString fileName = EditWindow.NameFile.isEmpty() ? QString() : withoutExtension(EditWindow.NameFile);

    QString path;
    for (;;) {
        const auto chosen = prompts.saveFileName(
            {QStringLiteral("Сохранить зашифрованный файл"), SaveFilters, filterIndex, fileName});
        if (!chosen)
            return;
        // The chosen filter is remembered for the next Save As even if this one is cancelled
        // later.
        filterIndex = chosen->filterIndex;
        m_saveFilterIndex = filterIndex;
        path = chosen->path;
        // Keeping the chosen path means a "Нет" to overwriting shows that name again.
        fileName = path;

        // A program type sets text mode, encryption mode and type, replaces the extension
        // ("notes.txt" under filter 1 becomes "notes.rtfcrp") and drops any age state.
        if (filterIndex >= 1 && filterIndex < AllFilesType) {
            const SaveType &type = SaveTypes[filterIndex - 1];
            if (type.encrypted && !obtainWritePassword(EditWindow))
                return;
            EditWindow.RzRichEdit1->setPlainTextMode(type.plainText);
            m_view.setEncryptionMode(type.encrypted);
            path = withExtension(path, QString::fromUtf16(type.extension));
            EditWindow.Type_Doc = type.type;
            EditWindow.AgeDocument = false;
            EditWindow.AgeIdentities.clear();
        } else if (filterIndex == AgeType) {
            // Age keeps the editor's current text mode, records it as Crp or CrpTxT, and adds
            // ".age" only when the name does not already end in it in any case.
            if (!savedToAgeKey(EditWindow) && !obtainWritePassword(EditWindow))
                return;
            m_view.setEncryptionMode(true);
            if (!path.endsWith(QStringLiteral(".age"), Qt::CaseInsensitive))
                path += QStringLiteral(".age");
            const bool plain = EditWindow.RzRichEdit1->isPlainTextMode();
            EditWindow.Type_Doc = plain ? TType_doc::CrpTxT : TType_doc::Crp;
            EditWindow.AgeDocument = true;
        }

        // "Да" overwrites, "Нет" asks for another name, and "Закрыть" or Esc (index 2) cancels.
        if (!QFileInfo::exists(path))
            break;
        const int answer = prompts.message(
            question(QStringLiteral("Файл: ") + QFileInfo(path).fileName() +
                         QStringLiteral(" существует. Перезаписать?"),
                     {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Закрыть")}));
        if (answer == First)
            break;
        if (answer != Second)
            return;
    }

    EditWindow.NameFile = path;
    if (EditWindow.AgeDocument) {
        // Filter 5 can keep an age document without the loop asking for its password, so it is
        // asked here.
        if (!savedToAgeKey(EditWindow) && !obtainWritePassword(EditWindow))
            return;
        if (const QString error = writeAge(EditWindow, path); !error.isEmpty()) {
            prompts.error(QStringLiteral("Ошибка ввода/вывода"), error);
            return;
        }
        // Saved in place from now on, as a current document is.
        EditWindow.Version = DocContainer::CurrentVersion;
    } else if (m_view.Shifr) {
        // 0 means the current structure; it stays 0 unless the user asks to keep an older one.
        int olderVersion = 0;
        if (EditWindow.Version < DocContainer::CurrentVersion) {
            const int answer = prompts.message(question(
                QStringLiteral("Файл: ") + QFileInfo(path).fileName() +
                    QStringLiteral(" создан программой с более низкой версией.") + QChar(13) +
                    QStringLiteral("Перезаписать файл с новой структурой или оставить текущую?"),
                {QStringLiteral(" Записать "), QStringLiteral("Оставить"), QStringLiteral("Отменить")}));
            // Only "Записать" (0) and "Оставить" (1) go on; the third button or Esc cancels.
            if (answer != First && answer != Second)
                return;
            // Kept only where the reader can take it back; otherwise the current structure.
            if (answer == Second)
                olderVersion = writableOlderVersion(EditWindow.Version);
        }
        if (const QString error = writeContainer(EditWindow, path, olderVersion); !error.isEmpty()) {
            prompts.error(QStringLiteral("Ошибка ввода/вывода"), error);
            return;
        }
    } else if (const QString error = writePlain(EditWindow, path); !error.isEmpty()) {
        prompts.error(QStringLiteral("Ошибка записи файла"), error);
        return;
    }
    afterSaveAs(EditWindow);
}

void DocumentWorkflows::afterSaveAs(TFmEditWindow &window)
{
    // After a save under a new name, the file is watched, marked unchanged, and the title and
    // Window menu entry follow the new name.
    watchFile(window.NameFile);
    window.RzRichEdit1->setModified(false);
    m_view.actions.ActCreateMapDoc->setEnabled(window.Type_Doc != TType_doc::TxT &&
                                               window.Type_Doc != TType_doc::CrpTxT);
    window.RzRichEdit1Change();
    window.setWindowTitle(shortCaption(window));
    m_view.setWindowMenuEntryCaption(window.Menu_Handle, QFileInfo(window.NameFile).fileName());
    if (window.Doc_N > 0) {
        // A document saved under a name no longer needs its untitled number, so it is freed for
        // new windows.
        m_view.releaseUntitledNumber(window.Doc_N);
        window.Doc_N = 0;
    }
}

void DocumentWorkflows::SaveFileExist(TFmEditWindow &WinEdit)
{
    // A document of an older structure always goes through Save As, which asks whether to keep
    // that structure.
    if (WinEdit.Version < DocContainer::CurrentVersion) {
        SaveAsFile(WinEdit);
        return;
    }
    const QString name = WinEdit.NameFile;
    // An empty document is not saved in place.
    if (WinEdit.RzRichEdit1->document()->isEmpty())
        return;
    if (WinEdit.isUntitled()) {
        SaveAsFile(WinEdit);
        return;
    }

    Prompts &prompts = m_view.prompts();
    const QString ioError = QStringLiteral("Ошибка ввода/вывода в файл: ") + name;
    // confirmFileOnDisk decides whether to write over the file, switch to Save As, or stop.
    switch (confirmFileOnDisk(WinEdit)) {
    case DiskAnswer::Write:
        break;
    case DiskAnswer::SaveAs:
        SaveAsFile(WinEdit);
        return;
    case DiskAnswer::Cancel:
        return;
    }
    // An age document goes back to age whatever its name says: the type refusals concern the
    // program's own kinds of file.
    if (WinEdit.AgeDocument) {
        if (!savedToAgeKey(WinEdit) && !obtainWritePassword(WinEdit))
            return;
        if (const QString error = writeAge(WinEdit, name); !error.isEmpty()) {
            prompts.error(ioError, error);
            return;
        }
        finishSave(WinEdit);
        return;
    }
    // The extension is compared upper-cased, so ".Txt" and ".TXT" are treated alike.
    const QString extension = QStringLiteral(".") + QFileInfo(name).suffix().toUpper();
    const QString secondLine =
        QString(QChar(13)) +
        QStringLiteral("Для сохранения файла используйте \"Сохранить как\" и измените его тип.");
    const bool encryptedName =
        extension == QStringLiteral(".RTFCRP") || extension == QStringLiteral(".TXTCRP");
    // A name with any other extension passes both refusals and is written according to the current
    // encryption mode.
    const bool plainName = extension == QStringLiteral(".RTF") || extension == QStringLiteral(".TXT");
    if (encryptedName && !m_view.Shifr) {
        prompts.warning(QStringLiteral("Тип файла: ") + name +
                        QStringLiteral(" является зашифрованным. Вы отключили шифрование.") + secondLine);
        return;
    }
    if (plainName && m_view.Shifr) {
        prompts.warning(QStringLiteral("Тип файла: ") + name +
                        QStringLiteral(" является не зашифрованным. Вы включили шифрование.") + secondLine);
        return;
    }

    // Text mode is set from the document type before writing, so a TxT or CrpTxT document is
    // written as plain text.
    WinEdit.RzRichEdit1->setPlainTextMode(WinEdit.Type_Doc == TType_doc::TxT ||
                                          WinEdit.Type_Doc == TType_doc::CrpTxT);
    if (!m_view.Shifr) {
        if (const QString error = writePlain(WinEdit, name); !error.isEmpty()) {
            prompts.error(ioError, error);
            return;
        }
    } else {
        // A password emptied by the password change is never written with.
        if (!obtainWritePassword(WinEdit))
            return;
        // The previous file becomes the backup, beside the real file a link leads to, once the
        // new one is written and read back: a failure leaves the file and the earlier backup.
        const QString backup = withExtension(VerifiedWrite::resolvedPath(name), QStringLiteral(".bakcrp"));
        // The backup is written only together with the checked container, and the write path
        // itself is passed as is.
        if (const QString error = writeContainer(WinEdit, name, 0, backup); !error.isEmpty()) {
            prompts.error(ioError, error);
            return;
        }
    }
    finishSave(WinEdit);
}

void DocumentWorkflows::finishSave(TFmEditWindow &window)
{
    // Unlike afterSaveAs, this disables Save and leaves the Window menu entry and the untitled
    // number as they are.
    watchFile(window.NameFile);
    window.RzRichEdit1->setModified(false);
    m_view.actions.ActSaveFile->setEnabled(false);
    window.RzRichEdit1Change();
    window.setWindowTitle(shortCaption(window));
}
