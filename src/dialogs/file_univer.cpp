/*
 * Runs a file dialog built from Qt parts: a folder tree over a folders-only QFileSystemModel
 * beside a file list whose single model feeds a detail tree and a list view, stacked so that one
 * shows at a time. selectFolder is the one path that moves the dialog. It records m_folder, moves
 * and scrolls the tree, and roots both list views there; the tree, the up button, typed folder
 * names and activated list folders all go through it. Callers fill the public fields, call Init to
 * build the type box from FilterTipFile, then Execute, which runs FormShow, FormActivate, the
 * modal run and FormClose in that order. RzBtnOkClick is the only place that sets MResult true and
 * fills FileName.
 */
#include "dialogs/file_univer.h"

#include "dialogs/dialog_placement.h"
#include "dialogs/frame_info_file.h"
#include "platform/file_dialog_look.h"
#include "platform/prompts.h"
#include "platform/russian_file_model.h"
#include "platform/settings_store.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The view buttons' choices: Details is the detail tree, while Icons and List are two modes of the
// same list view, so only two widgets sit in the stack.
enum View
{
    Details = 0,
    Icons = 1,
    List = 2,
};

// What the file list always shows: files, hidden and system ones included, without the . and ..
// entries; the folder button adds QDir::AllDirs to this or takes it away.
constexpr QDir::Filters FileFilters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Adds a toolbar button whose tooltip and accessible name are both the hint, so an icon-only
// button still has a name for screen readers.
QAction *toolAction(QToolBar *bar, const QString &hint, const QIcon &icon, bool checkable = false)
{
    QAction *action = bar->addAction(icon, hint);
    action->setToolTip(hint);
    action->setCheckable(checkable);
    if (QWidget *button = bar->widgetForAction(action))
        button->setAccessibleName(hint);
    return action;
}

// The extension a pattern gives a name that has none: "*.crpfls" gives ".crpfls"; a pattern
// whose extension is itself a wildcard gives nothing.
QString patternExtension(const QString &pattern)
{
    // The last dot counts, so "*.tar.gz" gives ".gz". "*.*" gives nothing, as ".*" is a wildcard,
    // and a pattern with no dot gives nothing.
    const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString extension = pattern.mid(dot);
    return extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')) ? QString()
                                                                                        : extension;
}

} // namespace

TDlgFileUniver::TDlgFileUniver(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Открыть файл"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    // The designed size; the user may shrink the dialog down to the minimum set next.
    resize(1025, 718);
    setMinimumSize(790, 580);
    // The home folder rather than the root of the drive: the user's files, not the system's.
    PathBoss = QDir::homePath();
    // PathBoss is set before the controls are built, but nothing shows it until FormShow passes it
    // to selectFolder.
    buildControls();
}

void TDlgFileUniver::buildControls()
{
    // An empty, hidden strip at the top of the dialog; its layout has no margins, so a widget
    // added to it fills the strip.
    RzPanelTop = new QFrame(this);
    RzPanelTop->setObjectName(QStringLiteral("RzPanelTop"));
    auto *topLayout = new QVBoxLayout(RzPanelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    RzPanelTop->hide();

    RzToolbar1 = new QToolBar(this);
    RzToolbar1->setIconSize(QSize(22, 22));
    // Each icon comes from the desktop theme, falling back to the style's standard file-dialog
    // icon when the theme has none.
    RzToolBtnUpOneLevel = toolAction(
        RzToolbar1, QStringLiteral("На уровень вверх"),
        QIcon::fromTheme(QStringLiteral("go-up"), style()->standardIcon(QStyle::SP_FileDialogToParent)));
    RzToolbar1->addSeparator();
    RzToolBtnViewDetails =
        toolAction(RzToolbar1, QStringLiteral("Подробный список"),
                   QIcon::fromTheme(QStringLiteral("view-list-details"),
                                    style()->standardIcon(QStyle::SP_FileDialogDetailedView)),
                   true);
    RzToolBtnViewIcons =
        toolAction(RzToolbar1, QStringLiteral("Иконки"),
                   QIcon::fromTheme(QStringLiteral("view-list-icons"),
                                    style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                   true);
    RzToolBtnViewList = toolAction(RzToolbar1, QStringLiteral("Список"),
                                   QIcon::fromTheme(QStringLiteral("view-list-text"),
                                                    style()->standardIcon(QStyle::SP_FileDialogListView)),
                                   true);
    // The group makes the three view buttons exclusive; Details is checked to match the detail
    // tree, the stack's first and so first-shown widget.
    auto *views = new QActionGroup(this);
    for (QAction *view : {RzToolBtnViewDetails, RzToolBtnViewIcons, RzToolBtnViewList})
        views->addAction(view);
    RzToolBtnViewDetails->setChecked(true);
    RzToolbar1->addSeparator();
    // Checked from the start to match the list model's filter set below, which includes folders.
    RzToolBtn1 = toolAction(
        RzToolbar1, QStringLiteral("Показать/убрать папки из списка"),
        QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon)), true);
    RzToolBtn1->setChecked(true);
    RzToolBtnBtnNote = toolAction(RzToolbar1, QStringLiteral("Note"),
                                  QIcon::fromTheme(QStringLiteral("view-pim-notes"),
                                                   QIcon::fromTheme(QStringLiteral("document-edit"))));
    // The note button stays hidden until a caller shows it, and FormClose hides it again after
    // every use.
    RzToolBtnBtnNote->setVisible(false);

    // The tree shows folders only, hidden ones included, from the file system's root; only the
    // name column is kept.
    m_treeModel = new QFileSystemModel(this);
    m_treeModel->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    m_treeModel->setRootPath(QDir::rootPath());
    RzShellTree1 = new QTreeView(this);
    RzShellTree1->setModel(m_treeModel);
    RzShellTree1->setAccessibleName(QStringLiteral("Папки"));
    for (int column = 1; column < m_treeModel->columnCount(); ++column)
        RzShellTree1->hideColumn(column);
    RzShellTree1->setHeaderHidden(true);

    // One model feeds both file views, so they always show the same folder, filter and sort order.
    m_listModel = new RussianFileSystemModel(this);
    m_listModel->setFilter(FileFilters | QDir::AllDirs);
    // Names that miss the name filter are hidden rather than shown greyed out.
    m_listModel->setNameFilterDisables(false);
    // The list never starts another program: what it shows is only chosen.
    m_listModel->setReadOnly(true);
    m_details = new QTreeView(this);
    m_details->setModel(m_listModel);
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setSortingEnabled(true);
    m_details->sortByColumn(0, Qt::AscendingOrder);
    arrangeFileListColumns(*m_details->header());
    m_details->setAccessibleName(QStringLiteral("Файлы"));
    m_icons = new QListView(this);
    m_icons->setModel(m_listModel);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setAccessibleName(QStringLiteral("Файлы"));
    RzShellList1 = new QStackedWidget(this);
    RzShellList1->addWidget(m_details);
    RzShellList1->addWidget(m_icons);

    // The note panel: a fixed-width, read-only text box beside the folder and file panes, hidden
    // until the note button toggles it.
    RzPanelRight = new QFrame(this);
    RzPanelRight->setFixedWidth(244);
    auto *noteLayout = new QVBoxLayout(RzPanelRight);
    noteLayout->setContentsMargins(4, 0, 0, 0);
    auto *noteTitle = new QLabel(QStringLiteral("Памятка"), RzPanelRight);
    QFont titleFont = noteTitle->font();
    titleFont.setBold(true);
    noteTitle->setFont(titleFont);
    RzMemoDopInfo = new QPlainTextEdit(RzPanelRight);
    RzMemoDopInfo->setReadOnly(true);
    RzMemoDopInfo->setAccessibleName(noteTitle->text());
    noteLayout->addWidget(noteTitle);
    noteLayout->addWidget(RzMemoDopInfo, 1);
    RzPanelRight->hide();

    // The tree and the list share the width one to two when resized, starting at 256 and 512
    // pixels.
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(RzShellTree1);
    splitter->addWidget(RzShellList1);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({256, 512});

    auto *okPanel = new QFrame(this);
    okPanel->setObjectName(QStringLiteral("RzPanelOk"));
    okPanel->setMinimumHeight(74);
    RzComBoxNameFile = new QComboBox(okPanel);
    RzComBoxNameFile->setEditable(true);
    // NoInsert: typing never adds to the history; RzBtnOkClick adds names itself once they are
    // confirmed.
    RzComBoxNameFile->setInsertPolicy(QComboBox::NoInsert);
    RzComBoxNameFile->setAccessibleName(QStringLiteral("Имя файла:"));
    RzComBoxTip = new QComboBox(okPanel);
    RzComBoxTip->setAccessibleName(QStringLiteral("Тип файла:"));
    auto *nameLabel = new QLabel(QStringLiteral("Имя файла:"), okPanel);
    nameLabel->setBuddy(RzComBoxNameFile);
    auto *typeLabel = new QLabel(QStringLiteral("Тип файла:"), okPanel);
    typeLabel->setBuddy(RzComBoxTip);
    RzBtnOk = new QPushButton(QStringLiteral("Открыть"), okPanel);
    RzBtnClose = new QPushButton(QStringLiteral("Отмена"), okPanel);
    RzBtnClose->setAccessibleName(RzBtnClose->text());
    RzBtnOk->setDefault(true);
    for (QPushButton *button : {RzBtnOk, RzBtnClose})
        button->setMinimumWidth(96);
    auto *grid = new QGridLayout(okPanel);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(RzComBoxNameFile, 0, 1);
    grid->addWidget(RzBtnOk, 0, 2);
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(RzComBoxTip, 1, 1);
    grid->addWidget(RzBtnClose, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(splitter, 1);
    middle->addWidget(RzPanelRight);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RzPanelTop);
    layout->addWidget(RzToolbar1);
    layout->addLayout(middle, 1);
    layout->addWidget(okPanel);

    connect(RzBtnOk, &QPushButton::clicked, this, &TDlgFileUniver::RzBtnOkClick);
    connect(RzBtnClose, &QPushButton::clicked, this, &TDlgFileUniver::RzBtnCloseClick);
    // The type box reacts to activated, which only a choice by the user raises, so changes made
    // from code, such as those in Init and FormShow, do not run the handler.
    connect(RzComBoxTip, &QComboBox::activated, this, &TDlgFileUniver::RzComBoxTipChange);
    connect(RzToolBtnUpOneLevel, &QAction::triggered, this, &TDlgFileUniver::upOneLevel);
    connect(RzToolBtnViewDetails, &QAction::triggered, this, [this] { setView(Details); });
    connect(RzToolBtnViewIcons, &QAction::triggered, this, [this] { setView(Icons); });
    connect(RzToolBtnViewList, &QAction::triggered, this, [this] { setView(List); });
    // The folder button switches folders in the list on and off by swapping the model's filter;
    // the tree is not affected.
    connect(RzToolBtn1, &QAction::toggled, this, [this](bool folders) {
        m_listModel->setFilter(folders ? FileFilters | QDir::AllDirs : FileFilters);
    });
    connect(RzToolBtnBtnNote, &QAction::triggered, this,
            [this] { RzPanelRight->setVisible(RzPanelRight->isHidden()); });
    // selectFolder sets m_folder before it moves the tree's current row, so the signal raised by
    // that move finds the paths equal and does not call selectFolder again.
    connect(RzShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                if (index.isValid() && m_treeModel->filePath(index) != m_folder)
                    selectFolder(m_treeModel->filePath(index));
            });
    // Both file views are set up alike: no renaming in place, and the same handlers for activation
    // and for moving the current row.
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(m_details), static_cast<QAbstractItemView *>(m_icons)}) {
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(view, &QAbstractItemView::activated, this, &TDlgFileUniver::listActivated);
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TDlgFileUniver::listCurrentChanged);
    }
    // The name box's line edit is filtered so Enter can be caught; see eventFilter.
    RzComBoxNameFile->lineEdit()->installEventFilter(this);
    // Folders load in the background and push the selected one out of sight as they fill in.
    connect(m_treeModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        // A separator is appended before the prefix test, so /home/u does not count as a parent of
        // /home/user. Loading /home gives /home/, which /home/u/docs starts with, so the tree
        // scrolls again. The root "/" already ends with one and is left as it is.
        const QString parent = loaded.endsWith(QLatin1Char('/')) ? loaded : loaded + QLatin1Char('/');
        if (m_folder == loaded || m_folder.startsWith(parent))
            showSelectedFolder();
    });
}

void TDlgFileUniver::rememberFolderAs(const QString &name)
{
    // The name is kept so FormClose can write the folder back under it; the stored folder replaces
    // the home folder set in the constructor.
    m_rememberedAs = name;
    PathBoss = SettingsStore::readFileToolFolder(name);
}

void TDlgFileUniver::showSelectedFolder()
{
    // An invalid index means the tree model does not know the folder, and nothing scrolls.
    const QModelIndex treeIndex = m_treeModel->index(m_folder);
    // A folder already in sight stays where it is, so the tree does not jump under the mouse.
    if (treeIndex.isValid() &&
        !RzShellTree1->viewport()->rect().contains(RzShellTree1->visualRect(treeIndex)))
        RzShellTree1->scrollTo(treeIndex, QAbstractItemView::PositionAtCenter);
}

void TDlgFileUniver::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a laid-out tree can scroll.
    QTimer::singleShot(0, this, &TDlgFileUniver::showSelectedFolder);
}

void TDlgFileUniver::Init()
{
    // Without a filter text, the type box and the patterns are left as they were.
    if (FilterTipFile.isEmpty())
        return;
    RzComBoxTip->clear();
    m_patterns.clear();
    // Parts split at "|" alternate between descriptions and patterns, and the last part, having no
    // "|" after it, always counts as a pattern. "Все файлы|*.*" gives the description "Все файлы"
    // and the pattern "*.*". "A|*.a|B|*.b" gives descriptions A and B and patterns *.a and *.b, so
    // type index i pairs with m_patterns[i].
    QString rest = FilterTipFile;
    bool descriptionDue = true;
    QStringList descriptions;
    while (!rest.isEmpty()) {
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        const QString part = bar < 0 ? rest : rest.left(bar);
        rest = bar < 0 ? QString() : rest.mid(bar + 1);
        if (bar >= 0 && descriptionDue)
            descriptions.append(part);
        else
            m_patterns.append(part);
        if (bar >= 0)
            descriptionDue = !descriptionDue;
    }
    for (const QString &description : std::as_const(descriptions))
        RzComBoxTip->addItem(description);
    // Clearing the box left no current item, so the first description is chosen and its pattern
    // applied at once.
    if (RzComBoxTip->count() > 0)
        RzComBoxTip->setCurrentIndex(0);
    setListFilter(selectedPattern());
}

QString TDlgFileUniver::selectedPattern() const
{
    const int index = RzComBoxTip->currentIndex();
    // A type index with no pattern behind it, or no type chosen, gives an empty pattern, which
    // shows every file.
    return index >= 0 && index < m_patterns.size() ? m_patterns[index] : QString();
}

void TDlgFileUniver::setListFilter(const QString &pattern)
{
    // An empty pattern and "*.*" both clear the name filters, so every file shows, names without a
    // dot included.
    m_listModel->setNameFilters(pattern.isEmpty() || pattern == QStringLiteral("*.*") ? QStringList()
                                                                                      : QStringList{pattern});
}

QString TDlgFileUniver::listFilter() const
{
    // The filters joined with spaces; an empty text means the list is unfiltered.
    return m_listModel->nameFilters().join(QLatin1Char(' '));
}

bool TDlgFileUniver::listShowsFolders() const
{
    return m_listModel->filter() & QDir::AllDirs;
}

QStringList TDlgFileUniver::nameHistory() const
{
    QStringList names;
    // The history in the combo box's order, most recently added names last.
    for (int i = 0; i < RzComBoxNameFile->count(); ++i)
        names.append(RzComBoxNameFile->itemText(i));
    return names;
}

bool TDlgFileUniver::Execute(Prompts &prompts)
{
    // Reset first so that a result left from an earlier use is never returned.
    MResult = false;
    // Order matters: FormShow applies the folder and the type, FormActivate then lets a preset
    // FileName override the folder, and FormClose saves the folder once the modal run has ended.
    FormShow();
    FormActivate();
    prompts.execDialog(*this);
    FormClose();
    return MResult;
}

void TDlgFileUniver::FormShow()
{
    // An empty PathBoss leaves the dialog in whatever folder it showed last.
    if (!PathBoss.isEmpty())
        selectFolder(PathBoss);
    if (RzComBoxTip->count() > 0 && RzComBoxTip->currentIndex() < 0)
        RzComBoxTip->setCurrentIndex(0);
    if (RzComBoxTip->count() > 0)
        setListFilter(selectedPattern());
    // The button's text and accessible name are set from DlgType on every use.
    RzBtnOk->setText(DlgType == modSave ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"));
    RzBtnOk->setAccessibleName(RzBtnOk->text());
    // FilterIndex is one-based: 1 picks the first type, while 0 or a value beyond the types leaves
    // the current choice.
    if (FilterIndex >= 1 && FilterIndex <= RzComBoxTip->count()) {
        RzComBoxTip->setCurrentIndex(FilterIndex - 1);
        setListFilter(selectedPattern());
    }
}

void TDlgFileUniver::FormActivate()
{
    // A preset FileName wins over PathBoss: its name goes into the name box and its folder becomes
    // the one shown. For /home/u/a.crpfls, the box reads a.crpfls and the list shows /home/u.
    if (!FileName.isEmpty()) {
        const QFileInfo file(FileName);
        RzComBoxNameFile->setEditText(file.fileName());
        PathBoss = file.absolutePath();
        selectFolder(PathBoss);
    }
    // Focus goes to the name box so the user can type at once.
    RzComBoxNameFile->setFocus(Qt::OtherFocusReason);
}

void TDlgFileUniver::selectFolder(const QString &folder)
{
    // The path is made absolute against the working directory and cleaned so that it compares
    // equal to the tree model's paths: "/home/u/../u/" becomes "/home/u".
    m_folder = QDir::cleanPath(QDir(folder).absolutePath());
    const QModelIndex treeIndex = m_treeModel->index(m_folder);
    // When the tree model does not know the folder, the tree is left as it is, but the list is
    // still rooted there.
    if (treeIndex.isValid()) {
        RzShellTree1->setCurrentIndex(treeIndex);
        RzShellTree1->expand(treeIndex);
        showSelectedFolder();
    }
    // setRootPath starts loading the folder and returns its index, which both views take as their
    // root.
    const QModelIndex listRoot = m_listModel->setRootPath(m_folder);
    m_details->setRootIndex(listRoot);
    m_icons->setRootIndex(listRoot);
}

void TDlgFileUniver::upOneLevel()
{
    QDir folder(m_folder);
    // cdUp fails at the root, and the dialog then stays where it is.
    if (folder.cdUp())
        selectFolder(folder.absolutePath());
}

void TDlgFileUniver::RzBtnOkClick()
{
    QString typed = RzComBoxNameFile->currentText();
    // An empty name does nothing, and the dialog stays open.
    if (typed.isEmpty())
        return;
    // A relative name is taken within the folder shown; an absolute one stands as it is.
    const QFileInfo asTyped(QDir(m_folder).absoluteFilePath(typed));

    // A folder, typed with or without its separator: the dialog goes there and stays open.
    if (typed.endsWith(QLatin1Char('/')) || typed.endsWith(QDir::separator()) ||
        (asTyped.suffix().isEmpty() && asTyped.isDir())) {
        const QString folder = asTyped.absoluteFilePath();
        QString shown = QDir::toNativeSeparators(QDir::cleanPath(typed));
        if (!shown.endsWith(QDir::separator()))
            shown += QDir::separator();
        RzComBoxNameFile->setEditText(shown);
        selectFolder(folder);
        return;
    }
    QString name = asTyped.absoluteFilePath();

    // Opening needs an existing file; otherwise the click does nothing and the dialog stays open.
    if (DlgType == modOpen && !QFileInfo(name).isFile())
        return;
    if (DlgType == modSave) {
        // A pattern is no name to save under.
        if (typed.contains(QLatin1Char('*')) || typed.contains(QLatin1Char('?')))
            return;
        // A name without an extension gets the chosen type's: "secret" with the pattern "*.crpfls"
        // becomes secret.crpfls, while with "*.*" it stays secret.
        if (QFileInfo(name).suffix().isEmpty())
            name += patternExtension(selectedPattern());
    }
    FileName = name;

    // Only the file's name, not its folder, goes into the history and the name box.
    const QString fileName = QFileInfo(FileName).fileName();
    if (!nameHistory().join(QString()).contains(fileName))
        RzComBoxNameFile->addItem(fileName);
    RzComBoxNameFile->setEditText(fileName);

    // The dialog's folder follows the name confirmed, so the next use starts there.
    PathBoss = QFileInfo(FileName).absolutePath();
    selectFolder(PathBoss);
    MResult = true;
    // done ends the modal run that Execute started.
    done(QDialog::Accepted);
}

void TDlgFileUniver::RzBtnCloseClick()
{
    MResult = false;
    done(QDialog::Rejected);
}

void TDlgFileUniver::closeEvent(QCloseEvent *event)
{
    // Closing through the window's close button leaves the result false, as Cancel does.
    MResult = false;
    QDialog::closeEvent(event);
}

void TDlgFileUniver::FormClose()
{
    // The folder shown at close becomes PathBoss, after cancelling as well as after confirming.
    if (!m_folder.isEmpty())
        PathBoss = m_folder;
    // Written only when rememberFolderAs has named the dialog.
    if (!m_rememberedAs.isEmpty())
        SettingsStore::writeFileToolFolder(m_rememberedAs, PathBoss);
    // The note panel and its button are switched off after every use, so a caller who wants them
    // must switch them on again for each use.
    RzPanelRight->hide();
    RzToolBtnBtnNote->setVisible(false);
}

void TDlgFileUniver::RzComBoxTipChange(int index)
{
    // Choosing a new type clears the typed name.
    RzComBoxNameFile->setEditText(QString());
    // Without parsed patterns, the list's filter is left alone.
    if (!m_patterns.isEmpty())
        setListFilter(selectedPattern());
    // Stored one-based, as FormShow reads it: choosing the second type stores 2.
    FilterIndex = quint16(index + 1);
    // Focus goes to the file list when the folder has entries under the new filter, else to the
    // folder tree.
    if (m_listModel->rowCount(m_details->rootIndex()) > 0)
        RzShellList1->currentWidget()->setFocus();
    else
        RzShellTree1->setFocus();
}

void TDlgFileUniver::RzComBoxNameFileKeyPress()
{
    const QString typed = RzComBoxNameFile->currentText();
    // A typed name containing "*" replaces the name filters directly, so "*.txt" filters the list.
    // The confirmation that follows then does nothing, since such a name is no existing file to
    // open and no name to save under.
    if (typed.contains(QLatin1Char('*')))
        m_listModel->setNameFilters({typed});
    RzBtnOkClick();
}

// Enter in the name box belongs to the name box: a pattern filters, a name confirms.
bool TDlgFileUniver::eventFilter(QObject *watched, QEvent *event)
{
    // Only Return and Enter in the name box's line edit are handled here; every other key, and
    // every other watched object, goes on to QDialog.
    if (watched == RzComBoxNameFile->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            RzComBoxNameFileKeyPress();
            // Returning true consumes the key, so nothing else handles this Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDlgFileUniver::setView(int view)
{
    // Details shows the tree view; Icons and List both show the list view, in icon or list mode.
    RzShellList1->setCurrentWidget(view == Details ? static_cast<QWidget *>(m_details) : m_icons);
    if (view != Details)
        m_icons->setViewMode(view == Icons ? QListView::IconMode : QListView::ListMode);
}

void TDlgFileUniver::listCurrentChanged(const QModelIndex &index)
{
    // Moving onto a file puts its name in the name box; moving onto a folder leaves the box as it
    // was typed.
    if (index.isValid() && !m_listModel->isDir(index))
        RzComBoxNameFile->setEditText(m_listModel->fileName(index));
}

// A folder opens in the dialog; a file is chosen, never opened with another program.
void TDlgFileUniver::listActivated(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (m_listModel->isDir(index)) {
        selectFolder(m_listModel->filePath(index));
        return;
    }
    RzComBoxNameFile->setEditText(m_listModel->fileName(index));
    // The file's name goes through the same confirmation as the button, which resolves it against
    // the folder shown.
    RzBtnOkClick();
}
