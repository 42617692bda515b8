#pragma once

#include <QFileSystemModel>
#include <QIdentityProxyModel>

// File lists in Russian whatever the system locale: the size, type and date columns and the column
// titles written by RussianFormat. Qt's own texts there follow the system locale and its Russian
// translation leaves them in English or in the wrong plural.
namespace RussianFileColumns {

// The text of a size, type or date cell of a file list; an invalid value for any other column.
QVariant cell(int column, const QFileInfo &file);
// A column title, for the four columns of a file list.
QVariant title(int section);

} // namespace RussianFileColumns

// The program's own file lists.
class RussianFileSystemModel : public QFileSystemModel
{
public:
    using QFileSystemModel::QFileSystemModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

// Qt's file dialogs: a proxy over the dialog's own file system model.
class RussianFileListProxy : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};
