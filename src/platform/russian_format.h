#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

class QFileInfo;
class QMimeType;

// The program speaks Russian whatever the system locale: sizes, dates and kinds of files in its
// own views are written here, with explicit Russian rules, never the system's.
namespace RussianFormat {

QLocale locale();

// "1 байт", "3 байта", "60 байт", "1 023 байт".
QString byteCount(qint64 bytes);
// Bytes below a kibibyte, else "1,5 КБ", "12,0 МБ", "3,1 ГБ", "2,0 ТБ".
QString fileSize(qint64 bytes);
// "05.03.2024"
QString shortDate(const QDate &date);
// "14:07:05"
QString longTime(const QTime &time);
// "05.03.2024 14:07", as file lists show a change.
QString listDateTime(const QDateTime &dateTime);

// "Папка" for a folder; for a file the Russian description of its type, told by its name.
QString fileKind(const QFileInfo &file);
// The Russian description of a type from the system's type database, else its own description.
QString mimeComment(const QMimeType &type);

} // namespace RussianFormat
