/*
 * Writes sizes, dates and file kinds with a fixed Russian locale and Russian plural rules. A
 * file's kind is found by name in Qt's MIME database. Its Russian comment is read from the shared
 * MIME XML files, and every answer is cached per type name.
 */
#include "platform/russian_format.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

QString byteWord(qint64 bytes)
{
    // The plural follows the last two digits: 3 and 22 end in 2 to 4 outside 12 to 14 and give
    // "байта", while 13, 60 and 1023 give "байт".
    const qint64 tens = bytes % 100;
    const qint64 ones = bytes % 10;
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        return QStringLiteral("байта");
    return QStringLiteral("байт");
}

// The Russian comment of a type from its file in the shared MIME database, where Qt reads the
// comments itself; Qt offers only the one of the default locale.
QString russianCommentFromDatabase(const QString &typeName)
{
    // A type name such as "text/plain" is looked up as mime/text/plain.xml in each shared data
    // folder.
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("mime/%1.xml").arg(typeName));
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        // The first comment element tagged for Russian wins.
        if (xml.isStartElement() && xml.name() == QLatin1String("comment") &&
            xml.attributes().value(QLatin1String("xml:lang")) == QLatin1String("ru"))
            return xml.readElementText().trimmed();
    }
    return {};
}

} // namespace

namespace RussianFormat {

QLocale locale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

QString byteCount(qint64 bytes)
{
    // The number keeps its sign, but the word is chosen from its magnitude.
    return locale().toString(bytes) + QLatin1Char(' ') + byteWord(bytes < 0 ? -bytes : bytes);
}

QString fileSize(qint64 bytes)
{
    static const char16_t *const units[] = {u"КБ", u"МБ", u"ГБ", u"ТБ"};
    if (bytes < 1024)
        return byteCount(bytes);
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Capped at the terabyte unit, so larger sizes show as many terabytes. 1536 bytes is 1.5 and
    // shows "1,5 КБ"; 1048576 reaches 1024.0 and moves on to "1,0 МБ".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return locale().toString(value, 'f', 1) + QLatin1Char(' ') + QString::fromUtf16(units[unit]);
}

QString shortDate(const QDate &date)
{
    return locale().toString(date, QStringLiteral("dd.MM.yyyy"));
}

QString longTime(const QTime &time)
{
    return locale().toString(time, QStringLiteral("HH:mm:ss"));
}

QString listDateTime(const QDateTime &dateTime)
{
    return locale().toString(dateTime, QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString mimeComment(const QMimeType &type)
{
    static QMutex guard;
    static QHash<QString, QString> known;
    // The lock is held across the file read, so callers on other threads wait for it. The cache is
    // never cleared, and it keeps the fallback comment too.
    const QMutexLocker lock(&guard);
    const auto found = known.constFind(type.name());
    if (found != known.constEnd())
        return *found;
    QString comment = russianCommentFromDatabase(type.name());
    if (comment.isEmpty())
        comment = type.comment();
    known.insert(type.name(), comment);
    return comment;
}

QString fileKind(const QFileInfo &file)
{
    if (file.isDir())
        return QStringLiteral("Папка");
    // By name only: a list of many files must not read each of them.
    return mimeComment(QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension));
}

} // namespace RussianFormat
