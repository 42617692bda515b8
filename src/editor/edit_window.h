#pragma once

#include "age/age_keys.h"
#include "document/doc_types.h"
#include "platform/file_stamp.h"

#include <QMdiSubWindow>
#include <QString>

#include <cstdint>

class EditorHost;
class QAction;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidget;
class RichEdit;

// The window of one open document, a child of the main window. It never opens or saves a file
// itself: the document workflows create it, fill its fields and write it out. When it becomes
// active, changes or closes, it keeps the main window's actions and status bar in step.
class TFmEditWindow : public QMdiSubWindow
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 998;
    static constexpr int DesignHeight = 627;
    static constexpr std::uint32_t DefaultColorBackText = 0x00FF00;

    explicit TFmEditWindow(EditorHost &host, QWidget *parent = nullptr);
    ~TFmEditWindow() override;

    // Actions of the main window, looked up by name at creation.
    QAction *ActTextFonColor = nullptr;
    QAction *ActAssignStyle = nullptr;
    QAction *AssignBookMark1 = nullptr;
    QAction *AssignBookMark2 = nullptr;
    QAction *AssignBookMark3 = nullptr;
    QAction *AssignBookMark4 = nullptr;

    QString KeyPass;
    QString NameFile;
    TFontBookmark FntBookMark;
    TType_doc Type_Doc = TType_doc::New;
    bool ShowMapDoc = false;
    bool MOpenFile = false;
    std::int32_t Doc_N = 0;
    std::uint16_t Version = 0;
    quint32 Menu_Handle = 0;
    std::uint32_t ColorBackText = DefaultColorBackText;
    // The document lives in an age file and is saved back to one, under KeyPass, or to the
    // recipients of AgeIdentities when a key opened it.
    bool AgeDocument = false;
    QList<AgeIdentity> AgeIdentities;
    // What the file held when last read or written here, and a later state of it the user has
    // already been told about (not asked again until it changes once more).
    FileStamp DiskStamp;
    FileStamp DiskToldAbout;

    // Controls.
    RichEdit *RzRichEdit1 = nullptr;
    QSplitter *SplitterDoc = nullptr;
    QWidget *RzPanelMapDoc = nullptr;
    QWidget *Panel2 = nullptr;
    QLineEdit *EditFind = nullptr;
    QToolButton *BitBtn1 = nullptr;
    QToolButton *BitBtn2 = nullptr;
    QTreeWidget *RzTreeViewMapDoc = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;

    // A document without a file of its own: no name, or a name holding "Без имени".
    bool isUntitled() const;

    // Event handlers.
    void FormActivate();
    void RzRichEdit1Change();
    void RzRichEdit1Enter();
    void RzRichEdit1LineColChange(int line, int column);
    void RzRichEdit1MouseDown();
    void TestSelectBlock(RichEdit *Re);
    void PopupMenu1Popup();
    // Sets the background of Re's selection, then collapses it to its start.
    static void SetSelBackColor(RichEdit *Re, std::uint32_t Color);

    // The document map: builds the outline into the tree (1), or does nothing for an empty or
    // plain-text document (0). Showing and hiding leave the entries alone.
    std::uint16_t CreateMapDoc();
    void setMapPanelVisible(bool visible);
    bool isMapPanelVisible() const;
    void BitBtn1Click();
    void N10Click();
    void N8Click();
    void N12Click();

    // The close question; true when the window may close.
    bool FormCloseQuery();
    void FormClose();

signals:
    // What the text became before the window let it go: zeros, as many as it had characters.
    void textOverwritten(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void buildControls();
    void buildPopupMenu();
    void fillPopupMenu(bool withDocumentCommands);
    void leaveCloseKeysToHost();
    void setHostAction(const char16_t *name, bool enabled);
    void overwriteText();

    EditorHost &m_host;
    QMenu *m_mapStylesMenu = nullptr;
};
