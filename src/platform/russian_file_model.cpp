/*
 * Replaces the display text of the size, type and date cells and of the column titles in file
 * lists with the texts from RussianFormat. Both RussianFileSystemModel and RussianFileListProxy
 * call the same two RussianFileColumns functions. An invalid result from them means the Qt model's
 * own value is used.
 */
#include "platform/russian_file_model.h"

#include "platform/russian_format.h"

namespace {

// The column order of QFileSystemModel: name, size, type, date modified.
enum Column
{
    Name = 0,
    Size = 1,
    Type = 2,
    Modified = 3,
};

} // namespace

namespace RussianFileColumns {

QVariant cell(int column, const QFileInfo &file)
{
    switch (column) {
    case Size:
        // A folder gets an empty but valid string, so Qt's own size text for it is blanked rather
        // than kept.
        return file.isDir() ? QString() : RussianFormat::fileSize(file.size());
    case Type:
        return RussianFormat::fileKind(file);
    case Modified:
        return RussianFormat::listDateTime(file.lastModified());
    default:
        // The name column and any extra column return invalid, leaving Qt's text and icons in
        // place.
        return {};
    }
}

QVariant title(int section)
{
    switch (section) {
    case Name:
        return QStringLiteral("Имя");
    case Size:
        return QStringLiteral("Размер");
    case Type:
        return QStringLiteral("Тип");
    case Modified:
        return QStringLiteral("Дата изменения");
    default:
        return {};
    }
}

} // namespace RussianFileColumns

QVariant RussianFileSystemModel::data(const QModelIndex &index, int role) const
{
    // Only the display role is replaced; icons, tooltips and other roles still come from
    // QFileSystemModel.
    if (role == Qt::DisplayRole && index.isValid() && index.column() != Name) {
        const QVariant cell = RussianFileColumns::cell(index.column(), fileInfo(index));
        if (cell.isValid())
            return cell;
    }
    return QFileSystemModel::data(index, role);
}

QVariant RussianFileSystemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QVariant title = RussianFileColumns::title(section);
        if (title.isValid())
            return title;
    }
    return QFileSystemModel::headerData(section, orientation, role);
}

QVariant RussianFileListProxy::data(const QModelIndex &index, int role) const
{
    // The proxy changes nothing unless its source is a file system model, since only such a model
    // can give a file's details.
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (files && role == Qt::DisplayRole && index.isValid() && index.column() != Name) {
        // fileInfo() takes an index of the source model, so the proxy index is mapped first.
        const QVariant cell = RussianFileColumns::cell(index.column(), files->fileInfo(mapToSource(index)));
        if (cell.isValid())
            return cell;
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant RussianFileListProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The same check as in data(), so a proxy over any other model shows that model's own titles.
    if (qobject_cast<const QFileSystemModel *>(sourceModel()) && orientation == Qt::Horizontal &&
        role == Qt::DisplayRole) {
        const QVariant title = RussianFileColumns::title(section);
        if (title.isValid())
            return title;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}
