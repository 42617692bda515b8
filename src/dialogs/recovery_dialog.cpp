/*
 * Shows the documents left by a session that did not end normally and returns the user's choice as
 * a Choice code. The constructor makes one checkable row per entry, in the order given and all
 * checked, so the numbers from checkedRows index the caller's entry list. Each change to a row
 * runs updateButtons, which enables "Восстановить" and "Удалить" only while at least one row is
 * checked; "Позже" stays enabled. exec returns the Choice value passed to done.
 */
#include "dialogs/recovery_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString savedAtText(const QDateTime &savedAt)
{
    // The time is first turned into local time; the pattern is all digits, e.g. 05.03.2024
    // 14:07:09, with 24-hour hours.
    return QLocale(QLocale::Russian).toString(savedAt.toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

RecoveryDialog::RecoveryDialog(const QList<RecoveryDialogEntry> &entries, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Восстановление документов"));
    setModal(true);

    m_explanation = new QLabel(QStringLiteral("Программа была закрыта, не сохранив изменения в этих документах. "
                                              "Отмеченные документы можно восстановить из автосохранения."),
                               this);
    m_explanation->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setAccessibleName(windowTitle());
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Документ"), QStringLiteral("Автосохранение")});
    for (const RecoveryDialogEntry &entry : entries) {
        auto *item = new QTreeWidgetItem(m_list);
        // Unreadable entries are still listed and checked, marked after their name. The tooltip
        // falls back to the name when the path is empty.
        item->setText(0, entry.readable ? entry.name : entry.name + QStringLiteral(" (не читается)"));
        item->setText(1, savedAtText(entry.savedAt));
        item->setToolTip(0, entry.path.isEmpty() ? entry.name : entry.path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    // The name column takes all spare width, and the time column only as much as its text needs.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The signal is connected only after the rows are filled, so building them calls nothing;
    // updateButtons runs once at the end instead.
    connect(m_list, &QTreeWidget::itemChanged, this, &RecoveryDialog::updateButtons);

    m_restore = new QPushButton(QStringLiteral("Восстановить"), this);
    m_delete = new QPushButton(QStringLiteral("Удалить"), this);
    m_later = new QPushButton(QStringLiteral("Позже"), this);
    m_restore->setDefault(true);
    for (QPushButton *button : {m_restore, m_delete, m_later}) {
        button->setAccessibleName(button->text());
        button->setMinimumWidth(100);
    }
    // The Choice values are the dialog's result codes. Esc makes QDialog reject with 0, which
    // equals Later.
    connect(m_restore, &QPushButton::clicked, this, [this] { done(Restore); });
    connect(m_delete, &QPushButton::clicked, this, [this] { done(Delete); });
    connect(m_later, &QPushButton::clicked, this, [this] { done(Later); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_restore);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_later);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_explanation);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(560, 300);
    // With no entries, or none checked, "Восстановить" and "Удалить" start disabled.
    updateButtons();
}

QList<int> RecoveryDialog::checkedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        if (m_list->topLevelItem(row)->checkState(0) == Qt::Checked)
            rows.append(row);
    return rows;
}

void RecoveryDialog::setRowChecked(int row, bool checked)
{
    // A row outside the list gives a null item and is ignored.
    if (QTreeWidgetItem *item = m_list->topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void RecoveryDialog::updateButtons()
{
    const bool any = !checkedRows().isEmpty();
    m_restore->setEnabled(any);
    m_delete->setEnabled(any);
}
