#pragma once

#include <QDialog>
#include <QStringList>

class Prompts;
class QAction;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class TFrameInfoFile;

// The program's own file dialog for the file-encryption commands: a folder tree beside a file
// list, a name box with a history of the names confirmed, a type box fed from a filter text,
// and two extras a caller may switch on: a note panel and an information strip at the top.
// It keeps its folder, name, type and history between uses.
class TDlgFileUniver : public QDialog
{
    Q_OBJECT

public:
    enum TDlgType
    {
        modSave = 0,
        modOpen = 1,
    };

    explicit TDlgFileUniver(QWidget *parent = nullptr);

    QString PathBoss;
    QString FileName;
    QString FilterTipFile = QStringLiteral("Все файлы|*.*");
    TDlgType DlgType = modOpen;
    quint16 FilterIndex = 1;
    bool MResult = false;
    TFrameInfoFile *FramInfo = nullptr;

    QFrame *RzPanelTop;
    QToolBar *RzToolbar1;
    QAction *RzToolBtnUpOneLevel;
    QAction *RzToolBtnViewDetails;
    QAction *RzToolBtnViewIcons;
    QAction *RzToolBtnViewList;
    QAction *RzToolBtn1;
    QAction *RzToolBtnBtnNote;
    QTreeView *RzShellTree1;
    QStackedWidget *RzShellList1;
    QFrame *RzPanelRight;
    QPlainTextEdit *RzMemoDopInfo;
    QComboBox *RzComBoxNameFile;
    QComboBox *RzComBoxTip;
    QPushButton *RzBtnOk;
    QPushButton *RzBtnClose;

    // The type box from FilterTipFile: descriptions and patterns alternate, split at "|".
    void Init();
    // Shows the dialog modally through the prompts; true when the user confirmed a file, whose
    // full path is then in FileName.
    bool Execute(Prompts &prompts);

    // The folder the list shows.
    QString currentFolder() const { return m_folder; }
    QStringList patterns() const { return m_patterns; }
    QString listFilter() const;
    bool listShowsFolders() const;
    QStringList nameHistory() const;

    // Handlers.
    void FormShow();
    void FormActivate();
    void RzBtnOkClick();
    void RzBtnCloseClick();
    void FormClose();
    void RzComBoxTipChange(int index);
    // Enter in the name box: a pattern filters the list; then the name is confirmed.
    void RzComBoxNameFileKeyPress();
    void selectFolder(const QString &folder);
    void upOneLevel();

    // The dialog starts in the folder it last showed under this name, in this run or an earlier
    // one (the home folder the first time), and keeps it there when it closes.
    void rememberFolderAs(const QString &name);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void setListFilter(const QString &pattern);
    void setView(int view);
    void listActivated(const QModelIndex &index);
    void listCurrentChanged(const QModelIndex &index);
    QString selectedPattern() const;
    void showSelectedFolder();

    QFileSystemModel *m_treeModel;
    QFileSystemModel *m_listModel;
    QTreeView *m_details;
    QListView *m_icons;
    QString m_folder;
    QStringList m_patterns;
    QString m_rememberedAs;
};
