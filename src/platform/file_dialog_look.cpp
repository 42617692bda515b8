/*
 * Gives Qt's file dialogs the detailed list, a proxy model, a column layout and a stored size, and
 * stores the size again afterwards; callers wrap exec between the two.
 */
#include "platform/file_dialog_look.h"

#include "platform/russian_file_model.h"
#include "platform/settings_store.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

void arrangeFileListColumns(QHeaderView &header)
{
    header.setStretchLastSection(false);
    header.setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header.count(); ++column)
        header.setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void prepareFileDialog(QFileDialog &dialog)
{
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setProxyModel(new RussianFileListProxy(&dialog));
    dialog.resize(SettingsStore::readFileDialogSize());
    // The view is looked up by Qt's internal object name; when absent, the columns keep Qt's
    // layout.
    if (auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView")))
        arrangeFileListColumns(*list->header());
}

void rememberFileDialog(const QFileDialog &dialog)
{
    SettingsStore::writeFileDialogSize(dialog.size());
}
