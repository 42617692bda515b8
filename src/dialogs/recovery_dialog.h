#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;

// One document the program can bring back after it ended without saving it.
struct RecoveryDialogEntry
{
    QString name;     // what the list shows
    QString path;     // the full file name, shown as a tip; empty for an untitled document
    QDateTime savedAt;
    bool readable = true; // false: the copy is there but cannot be opened
};

// "Восстановление документов": the documents of a program that did not end normally, each with
// the time of its last autosave, checked for the choice; the dialog ends with the choice.
class RecoveryDialog : public QDialog
{
    Q_OBJECT

public:
    enum Choice
    {
        Later = 0, // the copies stay for another start
        Restore = 1,
        Delete = 2,
    };

    explicit RecoveryDialog(const QList<RecoveryDialogEntry> &entries, QWidget *parent = nullptr);

    // Rows (in the order given) whose boxes are checked.
    QList<int> checkedRows() const;
    void setRowChecked(int row, bool checked);

    QTreeWidget *list() const { return m_list; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *laterButton() const { return m_later; }

private:
    void updateButtons();

    QLabel *m_explanation = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_later = nullptr;
};
