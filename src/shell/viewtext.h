#pragma once

#include "editor/editor_host.h"
#include "richtext/char_attributes.h"
#include "shell/age_file_job.h"
#include "shell/main_actions.h"
#include "shell/settings_record.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ClipboardGuard;
class DocumentCommands;
class DocumentOpenQueue;
class DocumentRecovery;
class RecoveryKeyStore;
class QActionGroup;
class DocumentWorkflows;
class CoalescedCall;
class EditTarget;
class FileTransferJob;
class FindDialog;
class TDlgFileUniver;
struct TransferTask;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QSettings;
class QTextEdit;
class RichEdit;
class ReplaceDialog;
class TAboutBox;
class TFmGenPasswords;
class TFmInputPassword;
class TFmListEditWindow;
class ViewTextStatusBar;

// The main window: a multiple-document frame whose children are the editor windows. It owns every
// action, the menus, the toolbar, the status bar and the dialogs, keeps the state the document
// workflows share, and reads the settings at creation and writes them back at close. Its
// handlers are spread over files by concern (settings, windows, editing commands).
class TFmViewText : public QMainWindow, public EditorHost
{
    Q_OBJECT

public:
    static constexpr int DesignLeft = 336;
    static constexpr int DesignTop = 28;
    static constexpr int DesignWidth = 1200;
    static constexpr int DesignHeight = 793;
    static constexpr int MinimumWidth = 180;
    static constexpr int SettingsVersion = 35;

    // arguments: the process arguments after the program's name; the first names a document to
    // open right after the window is first shown. prompts: null for the real dialogs.
    explicit TFmViewText(const QStringList &arguments = {}, Prompts *prompts = nullptr,
                         QWidget *parent = nullptr);
    ~TFmViewText() override;

    // Shared state.
    QString VerFileCrp;
    QString VerDocCrp;
    std::uint32_t SaveBakClrText = 0xFFFFFF;
    bool ClearData = false;
    bool Shifr = true;
    std::optional<ReportedCharFormat> SaveFont;
    int Tag = 1;
    std::array<int, 100> NoName{}; // entries 1 to 99
    TEditPropertis EditPropertis;
    std::int32_t PosNom1 = 0;

    MainActions actions;
    QMdiArea *mdiArea = nullptr;
    ViewTextStatusBar *statusPanes = nullptr;
    TFmInputPassword *FmInputPassword = nullptr;
    TFmListEditWindow *FmListEditWindow = nullptr;
    TAboutBox *AboutBox = nullptr;
    TFmGenPasswords *FmGenPasswords = nullptr;

    // Menu items and toolbar buttons that are not commands of the action list.
    QMenu *MenuFile = nullptr;
    QMenu *MenuLastFiles = nullptr;
    QMenu *MenuFavorites = nullptr;
    QMenu *MenuEdit = nullptr;
    QMenu *MenuTools = nullptr;
    QMenu *MenuMapStyles = nullptr;
    QMenu *MenuClearData = nullptr;
    QMenu *MenuStyles = nullptr;
    QMenu *MenuWindow = nullptr;
    QMenu *MenuAutosave = nullptr;
    QAction *AutosaveOn = nullptr;
    QAction *N10Cript = nullptr;
    QAction *N11DeCript = nullptr;
    QAction *N9_GenPassword = nullptr;
    QAction *N36ClearListFavorit = nullptr;
    QAction *N33ClearListLoad = nullptr;
    QAction *N36ClearData = nullptr;
    QAction *MenuOnOffShowMapDoc = nullptr;
    QAction *MenuShowPassword = nullptr;
    QAction *MenuAbout = nullptr;
    QAction *MenuListOpenFiles = nullptr;
    QAction *WindowNext = nullptr;
    QAction *WindowPrevious = nullptr;
    QAction *BtnColorSelect = nullptr;

    Prompts &prompts() override { return *m_prompts; }
    void setDocumentCommands(DocumentCommands *commands) { m_documents = commands; }
    QString activeThemeName() const;
    std::uint32_t colorDialogColor() const { return m_colorDialogColor; }

    // Start-up, close and settings. The command-line document opens once (Tag), right after the
    // first show, not on an activation that may never come.
    void openCommandLineDocument();
    // Paths handed over by another start or dropped on the window: the window comes to the front
    // and each opens as if chosen in the open dialog, one after the other.
    void openDocuments(const QStringList &paths);
    void raiseToFront();
    void ActExitExecute();
    void N36ClearDataClick();
    void ActOnOffCriptExecute();
    void ActVisitkaExecute();
    void N9_GenPasswordClick();

    // The file-encryption commands and their four dialogs, made on first use.
    void N10CriptClick();
    void N11DeCriptClick();
    bool transferRunning() const;
    TDlgFileUniver *OpenDialogAllFile = nullptr;
    TDlgFileUniver *SaveDialogCptFile = nullptr;
    TDlgFileUniver *OpenDialogCptFile = nullptr;
    TDlgFileUniver *SaveDialogAllFile = nullptr;

    // The text of the active editor window.
    void FontEdit1Execute();
    void RichEditSaveStyleExecute();
    void RichEditAssignStyleExecute();
    void BtnColorSelectClick();
    void ActTxTBackGrndColorExecute();
    void FilePageSetup1Execute();
    void FilePrintSetup1Execute();
    // Prints the window's document on the printer as it is set up; false when nothing (or not
    // everything) was printed.
    bool printEditWindow(TFmEditWindow &window, QPrinter &printer);
    QPrinter &pageSetupPrinter();

    // The document map.
    void ReadForBookMarkFontStyle(std::uint16_t Tip, TFmEditWindow &EditWindow);
    QString CompareBookMark(const TFmEditWindow &EditWindow, const RichEdit &Rich) const;
    void ActClearStyleBookMarkExecute();
    std::uint16_t CreateMapDoc(TFmEditWindow &EditWindow);
    void ActCreateMapDocExecute();
    void MenuOnOffShowMapDocClick();

    // The colour themes.
    void ListStyleToMenu();
    void LoadStyle(QAction *Sender);
    void markActiveTheme();
    void assignMapStyle(std::uint16_t Tip);
    void setUpFileDialogs();
    void setUpDecryptDialogs();
    int overwriteQuestion(const QString &text, const QStringList &buttons);
    void startTransfer(TransferTask task, std::function<QString()> report);
    void startAgeTransfer(AgeFileJob::Direction direction, const QString &source, const QString &target,
                          const QByteArray &passphrase, std::function<QString()> report);
    void decryptAgeFile(const QString &path);
    // "Расшифровать файл" with the container already chosen.
    void decryptFileContainer(const QString &path);
    QString chooseDecryptTarget();
    // False when the user keeps a running transfer and the program open.
    bool stopTransfersForExit();

    // The window menu.
    quint32 AddNameWindowtoMenu(const QString &NameFile);
    void ActiwWindow(QAction *Sender);
    void CloseAllWindows();
    std::int32_t ShetDublNameWinEdit(const QString &Name) const;
    void ShowListEditWindows();
    QList<TFmEditWindow *> editWindows() const;

    // The recent and favourite files.
    void NameFiletoList(const QString &SNameFile);
    void NameFiletoListFavorite(const QString &SNameFile);
    void OpenHistotyLoad(QAction *Sender);
    void ActionFavoritExecute();
    void N33ClearListLoadClick();
    void N36ClearListFavoritClick();

    // The window menu entry with the given handle gets a new caption.
    void setWindowMenuEntryCaption(quint32 handle, const QString &caption);

    DocumentWorkflows &workflows() { return *m_workflows; }

    // The autosave of unsaved documents, with its key in the given store, asked only when a
    // copy falls due or a crash left copies; these are offered once the key is there. Without
    // this call nothing is autosaved (tests).
    void startRecovery(std::unique_ptr<RecoveryKeyStore> keys, const QString &folder);
    // The autosave cannot run this time: its switch shows off, greyed, with the reason.
    void showAutosaveUnavailable(const QString &reason);
    DocumentRecovery *recovery() const { return m_recovery; }

    // Copies from encrypted documents: marked for clipboard histories, cleared in time.
    ClipboardGuard &clipboardGuard() const { return *m_clipboardGuard; }

    // EditorHost.
    const QList<QAction *> &actionList() const override { return m_hostActions; }
    void setEncryptionMode(bool on) override;
    bool hasSavedTextStyle() const override { return SaveFont.has_value(); }
    void setColorDialogColor(std::uint32_t color) override { m_colorDialogColor = color; }
    void showModifiedMark(bool modified) override;
    void showCaretPosition(int line, int column) override;
    void setPosNom1(int line) override;
    void releaseUntitledNumber(int number) override;
    void removeWindowMenuEntry(quint32 handle) override;
    int childWindowCount() const override;
    int editWindowCount() const override;
    TFmEditWindow *activeEditWindow() const override;
    void saveDocument(TFmEditWindow &window) override;
    void editWindowCreated(TFmEditWindow &window) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // False when an editor window refused to close.
    bool closeEditWindows();
    void FormCloseQuery();

    void ReadSettings();
    bool readSettingsValues(QSettings &settings);
    void recordGeometry();
    void applyDesignedGeometry();
    bool geometryUsable(const QRect &frame) const;

    QMenu *listMenu(TEditPropertis::List list) const;
    void addToList(TEditPropertis::List list, const QString &path);
    void rebuildListMenu(TEditPropertis::List list);
    void clearList(TEditPropertis::List list);

    void buildMenus();
    QMenu *buildAutosaveMenu();
    void applyAutosaveChoice();
    void buildToolBar();
    void setUpClipboardGuard();
    void guardCopies(TFmEditWindow &window);
    void connectCommands();
    void connectEditCommands();
    void updateWindowActions();
    void markActiveWindowEntry();
    void updateEditActions();
    void tileSubWindows(Qt::Orientation orientation);
    QTextEdit *activeTextEdit() const;

    std::unique_ptr<Prompts> m_ownPrompts;
    Prompts *m_prompts = nullptr;
    std::unique_ptr<DocumentWorkflows> m_workflows;
    DocumentCommands *m_documents = nullptr;
    QStringList m_arguments;
    QList<QAction *> m_hostActions;
    std::uint32_t m_colorDialogColor = 0;
    quint32 m_lastMenuHandle = 0;
    std::unique_ptr<QPrinter> m_pageSetupPrinter;
    std::unique_ptr<QPrinter> m_printer;
    QList<FileTransferJob *> m_transfers;
    QList<AgeFileJob *> m_ageTransfers;
    bool m_cancellingTransfers = false;
    FindDialog *m_findDialog = nullptr;
    ReplaceDialog *m_replaceDialog = nullptr;
    DocumentRecovery *m_recovery = nullptr;
    QActionGroup *m_autosaveIntervals = nullptr;
    EditTarget *m_editTarget = nullptr;
    ClipboardGuard *m_clipboardGuard = nullptr;
    DocumentOpenQueue *m_openQueue = nullptr;
    CoalescedCall *m_editActionsUpdate = nullptr;
    bool m_clipboardHasText = false; // read when the clipboard changes, not at every key
};
