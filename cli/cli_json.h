#pragma once

#include "document/doc_types.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// The JSON shapes the commands share.
namespace CliJson {

// "Crp", "CrpTxT", "Rtf", "TxT"; null for New and None.
QJsonValue typeValue(TType_doc type);
std::optional<TType_doc> typeFromName(const QString &name);

// Three objects (group, subgroup, item) with name, size, color, backColor, charset, bold,
// italic, underline, strikeOut; names are converted from the given code page.
QJsonArray styles(const TFontBookmark &bookmark, int codePage);
// The inverse; absent styles and fields stay empty. Throws CliError(ExitUsage) on a bad shape.
TFontBookmark stylesFromJson(const QJsonValue &value, int codePage);

} // namespace CliJson
