// The main menu and the toolbar: every item points to an action of the main window.
#include "shell/viewtext.h"

#include "platform/image_list.h"
#include "platform/menu_item_size.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Stored as the data of the colour-theme submenu's action, so that action can be told apart by its
// data.
constexpr int ThemesMenuTag = 11;

// The action is parented to owner and so lives as long as owner does. It gets an icon only when
// image is zero or more; the default of -1 leaves it text-only, as with the clear-list items.
QAction *namedItem(QObject *owner, const QString &name, const QString &caption, int image = -1)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(name);
    if (image >= 0)
        action->setIcon(imageListIcon(image));
    return action;
}

// Creates a MeasuredMenu parented to the given widget and carrying the given title and object
// name.
QMenu *measuredMenu(const QString &title, QWidget *parent, const QString &name)
{
    auto *menu = new MeasuredMenu(parent);
    menu->setTitle(title);
    menu->setObjectName(name);
    return menu;
}

// Adds actions to a menu, each marked to be measured taller and wider, as the program's menus
// draw their items.
void addMeasured(QMenu *menu, std::initializer_list<QAction *> items)
{
    for (QAction *action : items) {
        menu->addAction(action);
        setMeasuredItem(action);
    }
}

// Marks the new separator in the same way as the items around it.
void addMeasuredSeparator(QMenu *menu)
{
    setMeasuredItem(menu->addSeparator());
}

// A tool button takes its action's hint back whenever the action changes (enabled, checked), so
// a hint of the button's own is set again after each change.
void keepButtonHint(QWidget *button, QAction *action, const QString &hint)
{
    button->setToolTip(hint);
    // The button is the connection's context, so the connection ends when the button is destroyed.
    // The hint is captured by value.
    QObject::connect(action, &QAction::changed, button, [button, hint] { button->setToolTip(hint); });
}

} // namespace

// Builds the four menus and the About item from the shared actions and from items created here,
// and keeps each in a member. Only items passed through addMeasured, addMeasuredSeparator or
// setMeasuredItem are drawn at the measured size; the rest keep the style's size.
void TFmViewText::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setAccessibleName(QStringLiteral("Главное меню"));
    const MainActions &a = actions;

    MenuFile = measuredMenu(QStringLiteral("Файл"), this, QStringLiteral("N1"));
    // The submenu must exist before rebuildListMenu runs just below, since that fills and enables
    // it through listMenu.
    MenuLastFiles = measuredMenu(QStringLiteral("Последние файлы"), this, QStringLiteral("MenuLastFiles"));
    MenuLastFiles->setIcon(imageListIcon(81));
    MenuFavorites = measuredMenu(QStringLiteral("Избранные"), this, QStringLiteral("MenuFavorites"));
    MenuFavorites->setIcon(imageListIcon(89));
    // Both start as their lists are: empty until the settings fill them.
    rebuildListMenu(TEditPropertis::List::ListNameFile);
    rebuildListMenu(TEditPropertis::List::ListFavorite);
    addMeasured(MenuFile, {a.ActNewFile, a.ActOpenFile, a.ActSaveFile, a.ActSaveAs});
    addMeasuredSeparator(MenuFile);
    // addMenu returns the submenu's own entry in File, and that entry is what gets measured.
    setMeasuredItem(MenuFile->addMenu(MenuLastFiles));
    MenuFile->addMenu(MenuFavorites); // the one item of the menu left at the style's size
    addMeasuredSeparator(MenuFile);
    addMeasured(MenuFile, {a.FilePrintSetup1, a.FilePageSetup1});
    addMeasuredSeparator(MenuFile);
    addMeasured(MenuFile, {a.ActOnOffCript, a.ActCangePassword});
    addMeasuredSeparator(MenuFile);
    addMeasured(MenuFile, {a.ActExit});
    bar->addMenu(MenuFile);

    MenuEdit = measuredMenu(QStringLiteral("Редактор"), this, QStringLiteral("N2"));
    addMeasured(MenuEdit, {a.EditCopy1, a.EditPaste1, a.EditCut1, a.EditDelete1});
    addMeasuredSeparator(MenuEdit);
    addMeasured(MenuEdit, {a.FontEdit1});
    addMeasuredSeparator(MenuEdit);
    addMeasured(MenuEdit, {a.EditUndo1, a.EditRedo1, a.EditSelectAll1});
    bar->addMenu(MenuEdit);

    MenuTools = measuredMenu(QStringLiteral("Инструменты"), this, QStringLiteral("N3"));
    // The encrypt and decrypt items are made here rather than taken from the shared actions, each
    // with its own image-list icon.
    N10Cript = namedItem(this, QStringLiteral("N10Cript"), QStringLiteral("Зашифровать файл"), 75);
    N11DeCript = namedItem(this, QStringLiteral("N11DeCript"), QStringLiteral("Расшифровать файл"), 76);
    addMeasured(MenuTools, {N10Cript, N11DeCript});
    addMeasuredSeparator(MenuTools);
    N9_GenPassword =
        namedItem(this, QStringLiteral("N9_GenPassword"), QStringLiteral("Сгенерировать пароль"), 86);
    // From here on the Tools items and separators are added unmeasured, except the Clear data
    // submenu's entry.
    MenuTools->addAction(N9_GenPassword);
    MenuTools->addSeparator();
    MenuMapStyles = measuredMenu(QStringLiteral("Назначить стили для карты документа"), this,
                                 QStringLiteral("MenuMapStyles"));
    MenuMapStyles->setIcon(imageListIcon(71));
    // The three style-assignment actions come from the shared actions and keep the style's size.
    MenuMapStyles->addActions({a.ActAssigBookmarkGr, a.ActAssigBookmarkPodGr, a.ActAssigBookmarkItemGr});
    MenuMapStyles->addSeparator();
    MenuMapStyles->addAction(a.ActClearStyleBookMark);
    MenuTools->addMenu(MenuMapStyles);
    MenuTools->addSeparator();
    MenuClearData = measuredMenu(QStringLiteral("Очистить данные"), this, QStringLiteral("MenuClearData"));
    MenuClearData->setIcon(imageListIcon(84));
    N36ClearListFavorit =
        namedItem(this, QStringLiteral("N36ClearListFavorit"), QStringLiteral("Очистить список избранного"));
    N33ClearListLoad = namedItem(this, QStringLiteral("N33ClearListLoad"),
                                 QStringLiteral("Очистить список последних файлов"));
    N36ClearData =
        namedItem(this, QStringLiteral("N36ClearData"), QStringLiteral("Очистить данные о программе"));
    addMeasured(MenuClearData, {N36ClearListFavorit, N33ClearListLoad});
    MenuClearData->addSeparator();
    addMeasured(MenuClearData, {N36ClearData});
    // Only this submenu's entry in Tools is measured; the entries of the other Tools submenus are
    // not.
    setMeasuredItem(MenuTools->addMenu(MenuClearData));
    MenuTools->addSeparator();
    MenuTools->addAction(a.ActCreateMapDoc);
    MenuTools->addSeparator();
    MenuOnOffShowMapDoc = namedItem(this, QStringLiteral("MenuOnOffShowMapDoc"),
                                    QStringLiteral("При открытии этого файла включать карту документа"));
    // Checkable and disabled at first. MenuOnOffShowMapDocClick reads its checked state after a
    // click.
    MenuOnOffShowMapDoc->setCheckable(true);
    MenuOnOffShowMapDoc->setEnabled(false);
    MenuShowPassword =
        namedItem(this, QStringLiteral("MenuShowPassword"), QStringLiteral("Не открывать окно ввода пароля"));
    MenuShowPassword->setCheckable(true);
    MenuTools->addActions({MenuOnOffShowMapDoc, MenuShowPassword});
    MenuStyles = measuredMenu(QStringLiteral("Изменить цветовую тему"), this, QStringLiteral("MenuStyles"));
    MenuStyles->setIcon(imageListIcon(83));
    // The data tags this submenu's action with ThemesMenuTag.
    MenuStyles->menuAction()->setData(ThemesMenuTag);
    MenuTools->addMenu(MenuStyles);
    MenuTools->addSeparator();
    // The menu built by buildAutosaveMenu closes the Tools menu.
    MenuTools->addMenu(buildAutosaveMenu());
    bar->addMenu(MenuTools);

    MenuWindow = measuredMenu(QStringLiteral("Окно"), this, QStringLiteral("N4"));
    addMeasured(MenuWindow,
                {a.WindowCascade1, a.WindowTileHorizontal1, a.WindowTileVertical1, a.WindowMinimizeAll1});
    addMeasuredSeparator(MenuWindow);
    MenuListOpenFiles =
        namedItem(this, QStringLiteral("MenuListOpenFiles"), QStringLiteral("Список открытых файлов"));
    // The open-files entry starts disabled.
    MenuListOpenFiles->setEnabled(false);
    addMeasured(MenuWindow, {a.WindowCloseAll, MenuListOpenFiles});
    bar->addMenu(MenuWindow);

    // The last top-level item opens no menu: it shows the about box at once.
    MenuAbout = namedItem(this, QStringLiteral("MenuAbout"), QStringLiteral("О программе"));
    bar->addAction(MenuAbout);

    // Moving between the editor windows from the keyboard, as every multiple-document program
    // allows.
    WindowNext = namedItem(this, QStringLiteral("WindowNext"), QStringLiteral("Следующее окно"));
    WindowNext->setShortcut(QKeySequence(QStringLiteral("Ctrl+F6")));
    WindowPrevious = namedItem(this, QStringLiteral("WindowPrevious"), QStringLiteral("Предыдущее окно"));
    WindowPrevious->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F6")));
    // Adding the actions to the window itself makes their shortcuts work while it has focus, even
    // though neither appears in any menu.
    addActions({WindowNext, WindowPrevious});
    // Every command's key works anywhere in the window, also the keys of commands that only a
    // context menu shows.
    addActions(a.ActionList1);
}

// Builds a toolbar fixed at the top: it cannot be moved or floated and shows no context menu. Its
// buttons come from the shared actions plus BtnColorSelect, made here.
void TFmViewText::buildToolBar()
{
    auto *bar = new QToolBar(QStringLiteral("Панель инструментов"), this);
    bar->setObjectName(QStringLiteral("RzToolbar1"));
    bar->setAccessibleName(QStringLiteral("Панель инструментов"));
    bar->setIconSize(QSize(22, 22));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, bar);

    // Starts disabled, with its hint set equal to its caption.
    BtnColorSelect =
        namedItem(this, QStringLiteral("BtnColorSelect"), QStringLiteral("Цвет фона текста"), 97);
    BtnColorSelect->setToolTip(QStringLiteral("Цвет фона текста"));
    BtnColorSelect->setEnabled(false);

    const MainActions &a = actions;
    // Groups are set apart by separators; the buttons keep their order.
    const QList<QList<QAction *>> groups = {
        {a.ActOnOffCript, a.ActCangePassword, a.ActionFavorit},
        {a.ActNewFile, a.ActOpenFile, a.ActSaveAs, a.ActSaveFile},
        {a.ActCreateMapDoc, a.FilePrintSetup1},
        {a.EditCut1, a.EditCopy1, a.EditPaste1, a.EditDelete1, a.EditUndo1},
        {a.SearchFind1, a.SearchReplace1},
        {a.FontEdit1, a.RichEditBold1, a.RichEditItalic1, a.RichEditUnderline1, a.RichEditStrikeOut1},
        {a.RichEditAssignStyle, BtnColorSelect, a.ActTxTBackGrndColor},
        {a.RichEditBullets1, a.RichEditAlignLeft1, a.RichEditAlignCenter1, a.RichEditAlignRight1},
        {a.WindowCascade1, a.WindowTileHorizontal1, a.WindowTileVertical1, a.WindowClose1},
        {a.ActVisitka, a.ActExit},
    };
    // A separator goes in only when the bar already holds actions, so none comes first; the ten
    // groups give nine separators.
    for (const QList<QAction *> &group : groups) {
        if (!bar->actions().isEmpty())
            bar->addSeparator();
        bar->addActions(group);
    }

    // A few buttons carry a hint of their own, different from their action's.
    const struct
    {
        // The action whose button gets the hint below.
        QAction *action;
        // A UTF-16 literal, turned into a QString with fromUtf16 when applied.
        const char16_t *hint;
    } buttonHints[] = {
        {a.ActionFavorit, u"Добавить в избранное"},
        {a.RichEditAssignStyle, u"Применить стиль"},
        {a.WindowClose1, u"Закрыть окно"},
    };
    // widgetForAction gives null for an action with no button on the bar; such an entry is
    // skipped.
    for (const auto &hint : buttonHints)
        if (QWidget *button = bar->widgetForAction(hint.action))
            keepButtonHint(button, hint.action, QString::fromUtf16(hint.hint));

    // Entries whose widget is not a QToolButton, such as separators, are skipped by the cast.
    for (QAction *action : bar->actions()) {
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        if (!button)
            continue;
        // A fixed 29×29 frame around the 22×22 icons set on the bar.
        button->setFixedSize(29, 29);
        // The accessible name comes from the tooltip as it stands now, and falls back to the
        // action's icon text when the tooltip is empty.
        button->setAccessibleName(button->toolTip().isEmpty() ? action->iconText() : button->toolTip());
    }
}
