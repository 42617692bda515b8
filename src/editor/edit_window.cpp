/*
 * Builds the window of one document and keeps the main window's shared actions in step with it.
 * The constructor builds a splitter holding the editor and a hidden map panel, fills the context
 * menu from host actions found by object name, and strips the host's close keys from the system
 * menu. It then resets the document fields in FormCreate and only after that tells the host the
 * window exists. Later, editor signals drive the handlers: text changes and caret moves update the
 * host's status display, and selection changes enable or disable the style and colour actions
 * cached by FormCreate.
 */
#include "editor/edit_window.h"

#include "docmap/map_styles.h"
#include "editor/editor_host.h"
#include "editor/richedit.h"
#include "editor/side_panel_limit.h"
#include "platform/image_list.h"
#include "platform/menu_item_size.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int MapPanelWidth = 270;
constexpr int MapPanelMinWidth = 180;
constexpr int SearchBarHeight = 41;

} // namespace

TFmEditWindow::TFmEditWindow(EditorHost &host, QWidget *parent) : QMdiSubWindow(parent), m_host(host)
{
    // The window is destroyed once it is closed, so nothing may keep its pointer after closing it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Без имени"));
    resize(DesignWidth, DesignHeight);
    buildControls();
    buildPopupMenu();
    leaveCloseKeysToHost();
    // FormCreate needs RzRichEdit1, the panel and the tree from buildControls. editWindowCreated
    // comes last, so the host only ever sees the window with its fields already reset.
    FormCreate();
    m_host.editWindowCreated(*this);
}

TFmEditWindow::~TFmEditWindow() = default;

void TFmEditWindow::buildControls()
{
    auto *client = new QWidget(this);
    auto *layout = new QHBoxLayout(client);
    layout->setContentsMargins(4, 4, 4, 4);

    SplitterDoc = new QSplitter(Qt::Horizontal, client);
    SplitterDoc->setObjectName(QStringLiteral("SplitterDoc"));
    SplitterDoc->setHandleWidth(5);
    SplitterDoc->setOpaqueResize(true);
    // Neither the editor nor the map panel can be dragged down to zero width.
    SplitterDoc->setChildrenCollapsible(false);
    layout->addWidget(SplitterDoc);

    RzRichEdit1 = new RichEdit(SplitterDoc);
    RzRichEdit1->setObjectName(QStringLiteral("RzRichEdit1"));
    RzRichEdit1->setAccessibleName(QStringLiteral("Текст документа"));
    RzRichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzRichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    SplitterDoc->addWidget(RzRichEdit1);

    RzPanelMapDoc = new QWidget(SplitterDoc);
    RzPanelMapDoc->setObjectName(QStringLiteral("RzPanelMapDoc"));
    RzPanelMapDoc->setAutoFillBackground(true);
    QPalette panelPalette = RzPanelMapDoc->palette();
    panelPalette.setColor(QPalette::Window, QColor(0xF3, 0xF3, 0xF3));
    RzPanelMapDoc->setPalette(panelPalette);
    auto *panelLayout = new QVBoxLayout(RzPanelMapDoc);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    Panel2 = new QWidget(RzPanelMapDoc);
    Panel2->setFixedHeight(SearchBarHeight);
    auto *searchLayout = new QHBoxLayout(Panel2);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    EditFind = new QLineEdit(Panel2);
    EditFind->setObjectName(QStringLiteral("EditFind"));
    EditFind->setAccessibleName(QStringLiteral("Поиск"));
    QFont findFont(QStringLiteral("Tahoma"));
    findFont.setPixelSize(16);
    EditFind->setFont(findFont);
    searchLayout->addWidget(EditFind, 1);
    BitBtn1 = new QToolButton(Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedSize(35, 32);
    BitBtn1->setToolTip(QStringLiteral("Поиск"));
    BitBtn1->setAccessibleName(QStringLiteral("Поиск"));
    // Icon 3 also marks PopupMenu2's "обновить список" item, since both run N10Click.
    BitBtn1->setIcon(mapPanelIcon(0));
    searchLayout->addWidget(BitBtn1);
    BitBtn2 = new QToolButton(Panel2);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setFixedSize(35, 32);
    BitBtn2->setToolTip(QStringLiteral("Обновить дерево"));
    BitBtn2->setAccessibleName(QStringLiteral("Обновить дерево"));
    BitBtn2->setIcon(mapPanelIcon(3));
    searchLayout->addWidget(BitBtn2);
    panelLayout->addWidget(Panel2);

    RzTreeViewMapDoc = new QTreeWidget(RzPanelMapDoc);
    RzTreeViewMapDoc->setObjectName(QStringLiteral("RzTreeViewMapDoc"));
    RzTreeViewMapDoc->setAccessibleName(QStringLiteral("Карта документа"));
    RzTreeViewMapDoc->setHeaderHidden(true);
    RzTreeViewMapDoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzTreeViewMapDoc->setIndentation(19);
    QFont treeFont(QStringLiteral("Tahoma"));
    treeFont.setPixelSize(17);
    RzTreeViewMapDoc->setFont(treeFont);
    RzTreeViewMapDoc->setContextMenuPolicy(Qt::CustomContextMenu);
    panelLayout->addWidget(RzTreeViewMapDoc, 1);
    SplitterDoc->addWidget(RzPanelMapDoc);
    // On a resize the extra width goes to the editor, while the map panel keeps its width.
    SplitterDoc->setStretchFactor(0, 1);
    SplitterDoc->setStretchFactor(1, 0);
    new SidePanelLimit(SplitterDoc, MapPanelWidth, MapPanelMinWidth);

    PopupMenu2 = new QMenu(this);
    QAction *N8 = PopupMenu2->addAction(mapPanelIcon(1), QStringLiteral("перейти на эту строку в тексте"));
    PopupMenu2->addSeparator();
    QAction *N10 = PopupMenu2->addAction(mapPanelIcon(3), QStringLiteral("обновить список"));
    PopupMenu2->addSeparator();
    QAction *N12 = PopupMenu2->addAction(mapPanelIcon(2), QStringLiteral("закрыть"));
    connect(N8, &QAction::triggered, this, &TFmEditWindow::N8Click);
    connect(N10, &QAction::triggered, this, &TFmEditWindow::N10Click);
    connect(N12, &QAction::triggered, this, &TFmEditWindow::N12Click);
    // The position comes in viewport coordinates, so it is mapped from the viewport, not from the
    // tree widget itself.
    connect(RzTreeViewMapDoc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu2->popup(RzTreeViewMapDoc->viewport()->mapToGlobal(pos)); });
    // A double click does the same as "перейти на эту строку в тексте".
    connect(RzTreeViewMapDoc, &QTreeWidget::itemDoubleClicked, this, [this] { N8Click(); });
    connect(BitBtn1, &QToolButton::clicked, this, &TFmEditWindow::BitBtn1Click);
    connect(BitBtn2, &QToolButton::clicked, this, &TFmEditWindow::N10Click);
    // Enter in the search field runs the same search as BitBtn1.
    connect(EditFind, &QLineEdit::returnPressed, this, &TFmEditWindow::BitBtn1Click);

    setWidget(client);

    // textChanged also fires while a document is being loaded; RzRichEdit1Change ignores it while
    // MOpenFile is set.
    connect(RzRichEdit1, &QTextEdit::textChanged, this, &TFmEditWindow::RzRichEdit1Change);
    connect(RzRichEdit1, &RichEdit::entered, this, &TFmEditWindow::RzRichEdit1Enter);
    connect(RzRichEdit1, &RichEdit::caretLineColChanged, this, &TFmEditWindow::RzRichEdit1LineColChange);
    connect(RzRichEdit1, &RichEdit::mousePressed, this, &TFmEditWindow::RzRichEdit1MouseDown);
    // A click, a key release or the mouse leaving may have changed the selection, so each of them
    // re-checks the actions that depend on it.
    connect(RzRichEdit1, &RichEdit::clicked, this, [this] { TestSelectBlock(RzRichEdit1); });
    connect(RzRichEdit1, &RichEdit::keyReleased, this, [this] { TestSelectBlock(RzRichEdit1); });
    connect(RzRichEdit1, &RichEdit::mouseLeft, this, [this] { TestSelectBlock(RzRichEdit1); });
    connect(RzRichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu is refilled before it is shown, so its items match whether an editor window is
        // active at that moment.
        PopupMenu1Popup();
        PopupMenu1->popup(RzRichEdit1->viewport()->mapToGlobal(pos));
    });
    // Shift+F10 opens the context menu at the caret, as the Menu key does; the platform gives
    // only the Menu key that meaning.
    auto *menuKey = new QAction(RzRichEdit1);
    menuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    // The shortcut works only while the editor has focus, so Shift+F10 keeps its other meanings
    // elsewhere.
    menuKey->setShortcutContext(Qt::WidgetShortcut);
    RzRichEdit1->addAction(menuKey);
    connect(menuKey, &QAction::triggered, this,
            [this] { emit RzRichEdit1->customContextMenuRequested(RzRichEdit1->cursorRect().bottomLeft()); });
}

void TFmEditWindow::buildPopupMenu()
{
    PopupMenu1 = new MeasuredMenu(this);
    m_mapStylesMenu = new QMenu(QStringLiteral("Назначить стили для карты документа"), this);
    // A name the host has no action for is skipped without any error.
    for (const char16_t *name : {u"ActAssigBookmarkGr", u"ActAssigBookmarkPodGr"})
        if (QAction *action = m_host.findAction(QStringView(name)))
            m_mapStylesMenu->addAction(action);
    m_mapStylesMenu->addSeparator();
    if (QAction *action = m_host.findAction(u"ActAssigBookmarkItemGr"))
        m_mapStylesMenu->addAction(action);
    fillPopupMenu(true);
}

// The items are the main window's actions, shared with its menus and toolbar, so the menu is
// refilled rather than hiding them.
void TFmEditWindow::fillPopupMenu(bool withDocumentCommands)
{
    QMenu *menu = PopupMenu1;
    menu->clear();
    // Only actions the host actually has are added; a missing name drops its item, while the
    // separators stay where they are.
    const auto add = [&](const char16_t *name, bool measured) {
        if (QAction *action = m_host.findAction(QStringView(name))) {
            menu->addAction(action);
            if (measured)
                setMeasuredItem(action);
        }
    };
    const auto separator = [&](bool measured) { setMeasuredItem(menu->addSeparator(), measured); };

    add(u"EditCopy1", true);
    add(u"EditCut1", true);
    add(u"EditPaste1", true);
    add(u"EditSelectAll1", true);
    add(u"EditUndo1", true);
    separator(true);
    add(u"EditDelete1", true);
    // Without the document commands the menu ends after EditDelete1.
    if (!withDocumentCommands)
        return;
    separator(true);
    add(u"FontEdit1", true);
    separator(false);
    add(u"ActTxTBackGrndColor", false);
    separator(true);
    add(u"RichEditSaveStyle", true);
    add(u"RichEditAssignStyle", true);
    separator(true);
    menu->addMenu(m_mapStylesMenu);
    separator(false);
    add(u"ActCangePassword", true);
    add(u"ActOnOffCript", true);
}

// The main window's "Закрыть окно" closes the active window by its keys; the same key on this
// window's own menu would make both ambiguous, and neither would work.
void TFmEditWindow::leaveCloseKeysToHost()
{
    const QAction *close = m_host.findAction(u"WindowClose1");
    QMenu *menu = systemMenu();
    if (!close || !menu)
        return;
    // Only shortcuts the host's close action also has are removed; setShortcuts is called only for
    // actions that lost one. If the host has no WindowClose1 or the window has no system menu,
    // nothing changes.
    for (QAction *action : menu->actions()) {
        QList<QKeySequence> keys = action->shortcuts();
        const qsizetype before = keys.size();
        for (const QKeySequence &key : close->shortcuts())
            keys.removeAll(key);
        if (keys.size() != before)
            action->setShortcuts(keys);
    }
}

void TFmEditWindow::setHostAction(const char16_t *name, bool enabled)
{
    if (QAction *action = m_host.findAction(QStringView(name)))
        action->setEnabled(enabled);
}

bool TFmEditWindow::isMapPanelVisible() const
{
    // isHidden reflects the panel's own hide and show calls, so the answer holds even while the
    // window itself is not shown.
    return !RzPanelMapDoc->isHidden();
}

bool TFmEditWindow::isUntitled() const
{
    return NameFile.isEmpty() || NameFile.contains(QStringLiteral("Без имени"));
}

void TFmEditWindow::FormCreate()
{
    RzPanelMapDoc->hide();
    for (const char16_t *name : {u"ActSaveAs", u"FilePrintSetup1", u"FontEdit1", u"FilePageSetup1"})
        setHostAction(name, true);

    setWindowTitle(QString());
    Doc_N = 0;
    Type_Doc = TType_doc::New;

    const struct
    {
        const char16_t *name;
        QAction *TFmEditWindow::*field;
    } lookups[] = {
        {u"ActTxTBackGrndColor", &TFmEditWindow::ActTextFonColor},
        {u"RichEditAssignStyle", &TFmEditWindow::ActAssignStyle},
        {u"ActAssigBookmarkGr", &TFmEditWindow::AssignBookMark1},
        {u"ActAssigBookmarkPodGr", &TFmEditWindow::AssignBookMark2},
        {u"ActAssigBookmarkItemGr", &TFmEditWindow::AssignBookMark3},
        {u"ActClearStyleBookMark", &TFmEditWindow::AssignBookMark4},
    };
    // Each host action whose object name matches an entry is stored in that entry's field. A field
    // with no match stays null, which is why later code checks these pointers; if two actions
    // share a name, the later one wins.
    for (QAction *action : m_host.actionList())
        for (const auto &lookup : lookups)
            if (action->objectName() == QStringView(lookup.name))
                this->*lookup.field = action;
    setHostAction(u"ActCreateMapDoc", true);

    FntBookMark = {MapStyles::emptyStyle(), MapStyles::emptyStyle(), MapStyles::emptyStyle()};
    RzRichEdit1->setDefaultCharFormat({QStringLiteral("Tahoma"), 12, 0, 1, 0, 0});
    ColorBackText = DefaultColorBackText;

    RzTreeViewMapDoc->clear();
    RzPanelMapDoc->hide();
    RzTreeViewMapDoc->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Version = 0;
    ShowMapDoc = false;
}

void TFmEditWindow::FormActivate()
{
    // Save is offered only while the editor reports changes.
    setHostAction(u"ActSaveFile", RzRichEdit1->isModified());

    QAction *showMap = m_host.findAction(u"MenuOnOffShowMapDoc");
    // In plain-text mode the map cannot be toggled or built, and its toggle appears unchecked
    // whatever ShowMapDoc holds.
    const bool plain = RzRichEdit1->isPlainTextMode();
    if (showMap) {
        showMap->setEnabled(!plain);
        showMap->setChecked(!plain && ShowMapDoc);
    }
    setHostAction(u"ActCreateMapDoc", !plain);
    if (AssignBookMark4)
        AssignBookMark4->setEnabled(!plain);

    m_host.setColorDialogColor(ColorBackText);

    // A New document leaves the host's encryption mode as it was. Any other type except Rtf and
    // TxT, None included, switches encryption mode on.
    if (Type_Doc != TType_doc::New) {
        m_host.setEncryptionMode(Type_Doc != TType_doc::Rtf && Type_Doc != TType_doc::TxT);
        // Favourites are offered only to a document that has a file of its own.
        setHostAction(u"ActionFavorit", !isUntitled());
    }
    setHostAction(u"BtnColorSelect", true);
}

void TFmEditWindow::RzRichEdit1Change()
{
    if (MOpenFile)
        return;
    // An edit that empties the document clears the mark but leaves ActSaveFile as it was.
    if (RzRichEdit1->isModified() && !RzRichEdit1->document()->isEmpty()) {
        m_host.showModifiedMark(true);
        setHostAction(u"ActSaveFile", true);
    } else {
        m_host.showModifiedMark(false);
    }
}

void TFmEditWindow::RzRichEdit1Enter()
{
    const int start = RzRichEdit1->selectionStart();
    const int line = RzRichEdit1->lineFromChar(start);
    // Both numbers are reported one-based. With start 25 and lineIndex(line) 20 the column is 6,
    // on line line + 1.
    m_host.showCaretPosition(line + 1, start - RzRichEdit1->lineIndex(line) + 1);
}

void TFmEditWindow::RzRichEdit1LineColChange(int line, int column)
{
    m_host.showCaretPosition(line, column);
}

void TFmEditWindow::RzRichEdit1MouseDown()
{
    m_host.setPosNom1(RzRichEdit1->lineFromChar(-1));
}

void TFmEditWindow::TestSelectBlock(RichEdit *Re)
{
    const bool selected = Re->selectionLength() > 0;
    // Each cached action may be null when the host had no action of that name.
    for (QAction *action : {ActTextFonColor, AssignBookMark1, AssignBookMark2, AssignBookMark3})
        if (action)
            action->setEnabled(selected);
    // With no selection, ActAssignStyle is disabled. With a selection, it is enabled only when the
    // host has a saved text style; otherwise its state is left unchanged.
    if (ActAssignStyle && (!selected || m_host.hasSavedTextStyle()))
        ActAssignStyle->setEnabled(selected);
}

void TFmEditWindow::PopupMenu1Popup()
{
    // The edit commands make sense anywhere; the document commands need an active editor window.
    fillPopupMenu(m_host.activeEditWindow() != nullptr);
}

void TFmEditWindow::SetSelBackColor(RichEdit *Re, std::uint32_t Color)
{
    Re->setSelectionBackground(Color);
    // Collapsing the selection to zero length leaves the caret at the start of the newly coloured
    // text.
    Re->setSelection(Re->selectionStart(), 0);
}
