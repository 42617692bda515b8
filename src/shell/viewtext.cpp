/*
 * Builds the main window and carries its start-up, its closing and the small services it offers
 * its editor windows. The constructor wires up the prompts, the document workflows, the MDI area,
 * the status bar, the actions and menus, and then FormCreate sets the shared state and reads the
 * settings. Documents arrive by the first command-line argument once the window is first shown, by
 * openDocuments, and by files dropped on the window. The last two pass through a queue that opens
 * the paths one at a time through the document commands. Closing stops transfers first, then asks
 * each editor window, and only then finishes recovery and runs FormCloseQuery.
 */
#include "shell/viewtext.h"

#include "dialogs/about_box.h"
#include "dialogs/input_password.h"
#include "dialogs/list_edit_window.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/after_first_show.h"
#include "platform/dialog_prompts.h"
#include "platform/file_drop.h"
#include "platform/image_list.h"
#include "shell/background_mdi_area.h"
#include "shell/document_commands.h"
#include "shell/document_open_queue.h"
#include "shell/document_recovery.h"
#include "shell/document_workflows.h"
#include "shell/edit_target.h"
#include "shell/program_version.h"
#include "shell/status_bar.h"
#include "shell/themes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProgressBar>

TFmViewText::TFmViewText(const QStringList &arguments, Prompts *prompts, QWidget *parent)
    : QMainWindow(parent), m_arguments(arguments)
{
    // Only when no prompts are passed does the window make and own DialogPrompts. Prompts passed
    // in are used but not owned.
    if (!prompts) {
        m_ownPrompts = std::make_unique<DialogPrompts>(this);
        prompts = m_ownPrompts.get();
    }
    m_prompts = prompts;
    // m_documents starts as the workflows, but setDocumentCommands can replace it with another
    // object or with null, so every use checks it first.
    m_workflows = std::make_unique<DocumentWorkflows>(*this);
    m_documents = m_workflows.get();

    setObjectName(QStringLiteral("FmViewText"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowIcon(programIcon());
    setMinimumWidth(MinimumWidth);
    applyDesignedGeometry();

    mdiArea = new BackgroundMdiArea(this);
    setCentralWidget(mdiArea);
    statusPanes = new ViewTextStatusBar(this);
    // The status bar calls this when it refreshes. With no active editor, it reports inserting.
    statusPanes->setOverwriteQuery([this] {
        const TFmEditWindow *window = activeEditWindow();
        return window && window->RzRichEdit1->overwriteMode();
    });
    setStatusBar(statusPanes);

    actions = MainActions::create(this);
    buildMenus();
    buildToolBar();
    // This list, plus three items that are not in the action list, is what actionList() hands to
    // the editor windows.
    m_hostActions = actions.ActionList1;
    m_hostActions << MenuOnOffShowMapDoc << BtnColorSelect << MenuShowPassword;
    connectCommands();
    connectEditCommands();
    setUpClipboardGuard();

    // FormCreate uses statusPanes and actions.ActOnOffCript, so it must run after both are
    // created.
    FormCreate();
    FmListEditWindow = new TFmListEditWindow(this);
    runAfterFirstShow(*this, [this] { openCommandLineDocument(); });
    // The queue hands over one path at a time. m_documents is checked at each call because it may
    // have been replaced or cleared since the queue was made.
    m_openQueue = new DocumentOpenQueue(
        [this](const QString &path) {
            if (m_documents)
                m_documents->OpenFile(path);
        },
        this);
    // Dropped paths go into the same queue as those passed to openDocuments.
    new FileDropFilter(*this, [this](const QStringList &paths) { m_openQueue->enqueue(paths); });
}

TFmViewText::~TFmViewText()
{
    // The children go after this part of the window; the focus moves they cause must not reach
    // handlers of a window that no longer is.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    disconnect(mdiArea, nullptr, this, nullptr);
    disconnect(m_editTarget, nullptr, this, nullptr);
}

void TFmViewText::FormCreate()
{
    VerFileCrp = QStringLiteral("CRPFLSv") + QString::number(31);
    VerDocCrp = QStringLiteral("CRPDOCv") + QString::number(35);
    SaveBakClrText = 0xFFFFFF;
    ClearData = false;
    Shifr = true;
    SaveFont.reset();
    Tag = 1;
    // The warning beeper has nothing to switch here: Qt programs make no sound of their own.

    NoName.fill(0);
    // The progress bar starts at 0 with its percentage text shown.
    statusPanes->RzPrgrStat1->setTextVisible(true);
    statusPanes->RzPrgrStat1->setValue(0);
    // Every slot of the recent-files list is emptied before the settings fill it again.
    for (int slot = 1; slot <= TEditPropertis::SlotCount; ++slot)
        EditPropertis.clearSlot(TEditPropertis::List::ListNameFile, slot);

    // The password dialog is made only once; if one already exists, it is kept.
    if (!FmInputPassword)
        FmInputPassword = new TFmInputPassword(this);

    // Reading may stop before it restores the encryption switch; the switch then starts on.
    setEncryptionMode(true);
    // The settings are read last, so any value they fail to restore keeps the default set above.
    ReadSettings();
    ListStyleToMenu();
}

void TFmViewText::openCommandLineDocument()
{
    // Tag is 1 from creation until the first open; setting it to 0 before opening makes any later
    // call do nothing. Only the first argument is used.
    if (m_arguments.isEmpty() || Tag != 1)
        return;
    Tag = 0;
    if (m_documents)
        m_documents->OpenFile(m_arguments.constFirst());
}

void TFmViewText::openDocuments(const QStringList &paths)
{
    raiseToFront();
    m_openQueue->enqueue(paths);
}

void TFmViewText::raiseToFront()
{
    // This clears only the minimized flag, so a maximized or full-screen state survives the raise.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TFmViewText::ActExitExecute()
{
    // close() goes through closeEvent, so quitting from the menu passes the same checks as closing
    // the window.
    close();
}

void TFmViewText::closeEvent(QCloseEvent *event)
{
    // Editor windows are asked only once transfers have stopped. Either refusal ignores the event,
    // and the main window stays open.
    if (!stopTransfersForExit() || !closeEditWindows()) {
        event->ignore();
        return;
    }
    // Every document was saved or given up: no copy is needed any more.
    if (m_recovery)
        m_recovery->finish();
    // This runs only when closing is certain.
    FormCloseQuery();
    event->accept();
}

// Every editor window is asked, the active one last; the first refusal ends the quitting and
// the windows not yet asked stay open without a question.
bool TFmViewText::closeEditWindows()
{
    // close() returns false when the sub-window refuses to close.
    for (QMdiSubWindow *window : mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (!window->close())
            return false;
    return true;
}

void TFmViewText::setEncryptionMode(bool on)
{
    Shifr = on;
    // The caption names the action the command would take next, for example "turn off" while
    // encryption is on.
    actions.ActOnOffCript->setText(on ? QStringLiteral("Отключить шифрование")
                                      : QStringLiteral("Включить шифрование"));
    actions.ActOnOffCript->setIcon(
        imageListIcon(on ? MainActions::ImageEncryptionOn : MainActions::ImageEncryptionOff));
    // The data holds the current state, 1 for on and 0 for off; ActOnOffCriptExecute reads it to
    // decide which way to switch.
    actions.ActOnOffCript->setData(on ? 1 : 0);
}

void TFmViewText::ActOnOffCriptExecute()
{
    TFmEditWindow *window = activeEditWindow();
    // When encryption is off, it is turned on and the active document becomes encrypted. Turning
    // it off picks the type from the name: "notes.txtcrp" becomes "NOTES.TXTCRP" and counts as
    // TxT, while "a.doc" or an unnamed document counts as Rtf.
    if (actions.ActOnOffCript->data().toInt() == 0) {
        setEncryptionMode(true);
        if (window)
            window->Type_Doc = TType_doc::Crp;
        return;
    }
    setEncryptionMode(false);
    if (window) {
        const QString name = window->NameFile.toUpper();
        const bool text = name.endsWith(QStringLiteral(".TXT")) || name.endsWith(QStringLiteral(".TXTCRP"));
        window->Type_Doc = text ? TType_doc::TxT : TType_doc::Rtf;
    }
}

void TFmViewText::ActVisitkaExecute()
{
    // The about box is made on first use and kept; later calls only show it and bring it forward.
    if (!AboutBox)
        AboutBox = new TAboutBox(programFileVersion(), this);
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}

void TFmViewText::showModifiedMark(bool modified)
{
    statusPanes->showModifiedMark(modified);
}

void TFmViewText::showCaretPosition(int line, int column)
{
    statusPanes->showCaretPosition(line, column);
}

void TFmViewText::setPosNom1(int line)
{
    PosNom1 = line;
    statusPanes->showClickedLine(line + 1);
}

void TFmViewText::releaseUntitledNumber(int number)
{
    // Numbers outside 1 to 99 are ignored. Entry 0 of the 100-entry array is never freed here.
    if (number >= 1 && number <= 99)
        NoName[size_t(number)] = 0;
}

int TFmViewText::childWindowCount() const
{
    // This counts every MDI child, editor or not; editWindowCount counts only the editors.
    return int(mdiArea->subWindowList().size());
}

int TFmViewText::editWindowCount() const
{
    return int(editWindows().size());
}

QList<TFmEditWindow *> TFmViewText::editWindows() const
{
    QList<TFmEditWindow *> windows;
    // The windows come in creation order. qobject_cast leaves out any sub-window that is not a
    // TFmEditWindow.
    for (QMdiSubWindow *window : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto *edit = qobject_cast<TFmEditWindow *>(window))
            windows.append(edit);
    return windows;
}

TFmEditWindow *TFmViewText::activeEditWindow() const
{
    // This is null when no sub-window is active or when the active one is not an editor.
    return qobject_cast<TFmEditWindow *>(mdiArea->activeSubWindow());
}

void TFmViewText::saveDocument(TFmEditWindow &window)
{
    // With no document commands set, nothing is saved. An empty name leads to Save As, which asks
    // for a path; otherwise the document is saved in place.
    if (!m_documents)
        return;
    if (window.NameFile.isEmpty())
        m_documents->SaveAsFile(window);
    else
        m_documents->SaveFileExist(window);
}
