// Opening a document: a container of the program's own, asked for its password, or a plain
// file, into a new editor window.
#include "shell/document_workflows.h"

#include "age/age_file.h"
#include "crypto/secure_wipe.h"
#include "dialogs/input_password.h"
#include "document/doc_container.h"
#include "document/document_text.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "filecrypt/file_container.h"
#include "platform/codepage.h"
#include "platform/file_stamp.h"
#include "platform/path_shortening.h"
#include "platform/prompts.h"
#include "shell/viewtext.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>

#include <exception>

namespace {

const QStringList OpenFilters =
    fileDialogFilters(u"Файл с шифрованием ( RTFCRP )|*.rtfcrp|Файл с шифрованием txt ( TXTCRP )|*.txtcrp|"
                      u"Файл ( RTF) |*.rtf|Текстовый файл ( TXT )|*.txt|Все файлы|*.*");

// The caption's margin to the main window's edges.
constexpr int CaptionMargin = 80;

// What the container reader says, for one file, in the program's words; empty when the reading
// may go on.
QString probeMessage(const DocContainerProbe &probe, const QString &path, const QString &name)
{
    switch (probe.status) {
    case DocReadStatus::DamagedStructure:
        // A version that is no number is told by name; a file too short for its tag by path.
        return probe.version == 0 ? name + QStringLiteral(" ошибка структуры файла.")
                                  : QStringLiteral("Ошибка структуры файла: ") + path;
    case DocReadStatus::NewerVersion:
        return QStringLiteral("Файл: ") + name + QStringLiteral(" зашифрован будущей версией программы.");
    default:
        return {};
    }
}

// A style block needs ten bytes behind the check block; a file without them is damaged in its
// structure, anything else wrong after the password is a failed open.
bool tooShortForStyleBlock(qint64 fileSize)
{
    return fileSize < DocContainer::TagLength + 16 + 10;
}

} // namespace

void DocumentWorkflows::setTextMode(TFmEditWindow &window, bool plainText)
{
    window.RzRichEdit1->setPlainTextMode(plainText);
    if (!plainText)
        return;
    window.RzRichEdit1->setDefaultCharFormat({QStringLiteral("Tahoma"), 12, 0, 1, 0, 0});
    if (window.AssignBookMark4)
        window.AssignBookMark4->setEnabled(false);
    window.ColorBackText = 65280;
}

// The map's commands as the loaded document allows them; a document saved with its map open
// shows it again.
void DocumentWorkflows::showDocumentMap(TFmEditWindow &window, bool plainText)
{
    const bool mapAllowed = !plainText;
    m_view.MenuOnOffShowMapDoc->setEnabled(mapAllowed);
    m_view.MenuOnOffShowMapDoc->setChecked(mapAllowed && window.ShowMapDoc);
    m_view.actions.ActCreateMapDoc->setEnabled(mapAllowed);
    if (window.ShowMapDoc) {
        m_view.actions.ActCreateMapDoc->trigger();
        m_view.MenuOnOffShowMapDoc->setChecked(true);
    }
}

void DocumentWorkflows::OpenFile(const QString &givenPath)
{
    QString NMFile = givenPath;
    Prompts &prompts = m_view.prompts();
    if (NMFile.isEmpty()) {
        const auto chosen = prompts.openFileName(
            {QStringLiteral("Открыть зашифрованный файл"), OpenFilters, m_openFilterIndex, QString()});
        if (!chosen)
            return;
        m_openFilterIndex = chosen->filterIndex;
        NMFile = chosen->path;
        m_view.NameFiletoList(NMFile);
    } else if (!QFileInfo::exists(NMFile)) {
        prompts.error(QStringLiteral("Не могу открыть файл: ") + NMFile +
                      QStringLiteral(" файл занят или он не существует."));
        return;
    }

    {
        // A file container, by name or by tag, is a file to restore, not a document.
        QFile file(NMFile);
        if (file.open(QIODevice::ReadOnly) && looksLikeFileContainer(file, NMFile)) {
            file.close();
            m_view.decryptFileContainer(NMFile);
            return;
        }
    }
    LoadedDocument document;
    if (!readDocument(NMFile, document))
        return;

    const QString name = QFileInfo(NMFile).fileName();
    TFmEditWindow *window = nullptr;
    try {
        const int duplicates = m_view.ShetDublNameWinEdit(NMFile);
        window = new TFmEditWindow(m_view);
        m_view.mdiArea->addSubWindow(window);
        window->showMaximized();
        m_view.mdiArea->setActiveSubWindow(window);
        window->NameFile = NMFile;
        const QString suffix =
            duplicates > 0 ? QStringLiteral("  -n") + QString::number(duplicates) : QString();
        window->setWindowTitle(shortenPath(NMFile, m_view.fontMetrics(), m_view.width() - CaptionMargin) +
                               suffix);
        window->Menu_Handle = m_view.AddNameWindowtoMenu(name + suffix);
        loadIntoWindow(*window, document);
        m_view.showModifiedMark(false);
        m_view.actions.ActionFavorit->setEnabled(true);
        window->RzRichEdit1->setFocus();
    } catch (const std::exception &) {
        if (window) {
            window->RzRichEdit1->setModified(false);
            window->close();
        }
        prompts.error(QStringLiteral("Ошибка при открытии файла: ") + NMFile);
    }
}

bool DocumentWorkflows::readDocument(const QString &NMFile, LoadedDocument &document,
                                     const QString &knownPassword)
{
    Prompts &prompts = m_view.prompts();
    QFile file(NMFile);
    if (!file.open(QIODevice::ReadOnly)) {
        prompts.error(file.errorString());
        return false;
    }
    const QString name = QFileInfo(NMFile).fileName();
    // An age document is told by its first bytes, whatever its name.
    const bool age = probeAge(file).isAge;
    const DocContainerProbe probe = probeDocContainer(file);
    if (probe.status == DocReadStatus::ReadError) {
        prompts.error(file.errorString());
        return false;
    }
    const bool container = !age && probe.status != DocReadStatus::NotContainer;
    TType_doc type = TType_doc::None;
    if (age) {
        m_view.setEncryptionMode(true);
        type = TType_doc::Crp;
    } else if (container) {
        if (const QString message = probeMessage(probe, NMFile, name); !message.isEmpty()) {
            prompts.error(message);
            return false;
        }
        m_view.setEncryptionMode(true);
    } else {
        m_view.setEncryptionMode(false);
        type = DocumentText::typeOfPlainFile(NMFile);
        if (type == TType_doc::Crp || type == TType_doc::CrpTxT) {
            prompts.error(QStringLiteral("Файл: ") + name +
                          QStringLiteral(" не зашифрован этой программой."));
            return false;
        }
    }

    const QString openError = QStringLiteral("Ошибка при открытии файла: ") + NMFile;
    const int codePage = CodePage::ansi();
    document.type = type;
    document.age = age;
    document.container = container;
    QString &password = document.password;
    DocContainerContent &content = document.content;
    try {
        if (age) {
            // Taken before the read: a change while it runs is then seen as one.
            document.stamp = FileStamp::ofPath(NMFile);
            if (!readAgeDocument(NMFile, password, document.identities, content.payload, knownPassword))
                return false;
        } else if (container) {
            // A password the document was opened with is tried first, without a word; when it
            // fails, the dialog asks.
            const bool opened = tryPasswords(knownPassword, password, [&](const QString &tried) {
                DocReadResult read =
                    readDocContainer(file, CodePage::passphraseBytes(tried, codePage), codePage);
                if (read.status == DocReadStatus::WrongPassword)
                    return PasswordTry::Wrong;
                if (read.status == DocReadStatus::DamagedAfterPassword && probe.version >= 32 &&
                    tooShortForStyleBlock(file.size())) {
                    prompts.error(QStringLiteral("Ошибка структуры файла: ") + NMFile);
                    return PasswordTry::Failed;
                }
                if (read.status != DocReadStatus::Ok) {
                    prompts.error(openError);
                    return PasswordTry::Failed;
                }
                content = std::move(read.content);
                document.stamp = FileStamp::ofOpenFile(file);
                return PasswordTry::Accepted;
            });
            if (!opened)
                return false;
        } else {
            if (!file.seek(0))
                throw std::runtime_error("seek");
            content.payload = file.readAll();
            if (file.error() != QFileDevice::NoError) {
                prompts.error(openError, file.errorString());
                return false;
            }
            document.stamp = FileStamp::ofRead(file, content.payload);
        }
    } catch (const std::exception &) {
        prompts.error(openError);
        return false;
    }
    return true;
}

// Throws when the content does not load; the payload is wiped either way.
void DocumentWorkflows::loadIntoWindow(TFmEditWindow &window, LoadedDocument &document)
{
    DocContainerContent &content = document.content;
    window.KeyPass = document.password;
    window.Version = document.container ? std::uint16_t(content.version)
                     : document.age     ? DocContainer::CurrentVersion
                                        : 0;
    window.AgeDocument = document.age;
    window.AgeIdentities = document.identities;
    window.Type_Doc = document.type;
    const bool plainText = document.type == TType_doc::TxT || document.type == TType_doc::CrpTxT;
    setTextMode(window, plainText);
    window.RzRichEdit1->clear();
    window.MOpenFile = true;

    if (document.container && content.version >= DocContainer::FirstVersionWithStyleBlock) {
        window.FntBookMark = content.style.FntBookMark;
        window.ShowMapDoc = content.style.ShowMapDoc;
        if (content.style.Type_Doc != TType_doc::None)
            window.Type_Doc = content.style.Type_Doc;
    }
    const DocumentText::LoadResult loaded =
        window.RzRichEdit1->loadFromData(content.payload, CodePage::ansi());
    secureWipe(content.payload.data(), size_t(content.payload.size()));
    if (!loaded.ok)
        throw std::runtime_error("load");

    showDocumentMap(window, plainText);
    window.RzRichEdit1->setModified(false);
    window.MOpenFile = false;
    window.DiskStamp = document.stamp;
    window.DiskToldAbout = {};
    watchFile(window.NameFile);
}
