// Bringing a document back from its autosave after the program ended without saving it.
#include "shell/document_workflows.h"

#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/codepage.h"
#include "platform/path_shortening.h"
#include "recovery/recovery_record.h"
#include "shell/viewtext.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>

namespace {
// Pixels of the main window's width kept free when a long path is shortened for the window title.
constexpr int CaptionMargin = 80;
} // namespace

TFmEditWindow *DocumentWorkflows::RestoreDocument(const RecoveryRecord &record)
{
    // The window is shown and made active before anything is loaded, so a load failure must close
    // it again.
    auto *window = new TFmEditWindow(m_view);
    m_view.mdiArea->addSubWindow(window);
    window->showMaximized();
    m_view.mdiArea->setActiveSubWindow(window);

    // MOpenFile stays true while the record's fields and text go in, and is set false again on
    // both the failure and the success path.
    window->MOpenFile = true;
    window->KeyPass = record.password;
    window->Version = record.version;
    window->AgeDocument = record.ageDocument;
    window->Type_Doc = record.type;
    window->FntBookMark = record.style.FntBookMark;
    window->ShowMapDoc = record.style.ShowMapDoc;
    setTextMode(*window, record.plainText);

    if (record.untitledNumber > 0) {
        // An untitled document keeps its number unless another window has taken it since.
        const int n = takeUntitledNumber(record.untitledNumber);
        window->Doc_N = n;
        window->NameFile = QStringLiteral("Без имени~") + QString::number(n);
        window->setWindowTitle(window->NameFile);
        window->Menu_Handle = m_view.AddNameWindowtoMenu(window->NameFile);
    } else {
        window->NameFile = record.fileName;
        const int duplicates = m_view.ShetDublNameWinEdit(record.fileName);
        // A file already open in other windows gets a count: with one such window the title and
        // menu entry end in "  -n1".
        const QString suffix = duplicates > 0 ? QStringLiteral("  -n") + QString::number(duplicates) : QString();
        window->setWindowTitle(
            shortenPath(record.fileName, m_view.fontMetrics(), m_view.width() - CaptionMargin) + suffix);
        window->Menu_Handle = m_view.AddNameWindowtoMenu(QFileInfo(record.fileName).fileName() + suffix);
    }

    const DocumentText::LoadResult loaded = window->RzRichEdit1->loadFromData(record.content, CodePage::ansi());
    // Modified is cleared before close so the half-made window closes as unchanged; nullptr tells
    // the caller the restore failed.
    if (!loaded.ok) {
        window->MOpenFile = false;
        window->RzRichEdit1->setModified(false);
        window->close();
        return nullptr;
    }
    if (record.plainText)
        window->RzRichEdit1->setTextEncoding(record.encoding);
    // Encryption mode is on for every type except Rtf and TxT.
    m_view.setEncryptionMode(record.type != TType_doc::Rtf && record.type != TType_doc::TxT);
    showDocumentMap(*window, record.plainText);

    window->MOpenFile = false;
    // Not saved since it was last changed: Save writes it where and how it was to go.
    window->RzRichEdit1->setModified(true);
    window->RzRichEdit1Change();
    m_view.actions.ActionFavorit->setEnabled(!window->isUntitled());
    window->RzRichEdit1->setFocus();
    return window;
}
