#include "platform/path_shortening.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

struct PathParts
{
    QString lead; // drive and root, e.g. "C:\", "/", "\\" of a share, or empty for a relative path
    QStringList folders;
    QString name;
    QChar separator;
};

PathParts splitPath(const QString &path)
{
    PathParts parts;
    QString rest = path;
    QString drive;
    bool windows = false;
    if (rest.size() >= 2 && rest[1] == u':' && rest[0].isLetter()) {
        drive = rest.left(2);
        rest.remove(0, 2);
        windows = true;
    } else {
        // Without a drive, only a path written entirely with backslashes is taken for a Windows
        // one: on Linux a backslash is an ordinary character of a file name.
        windows = rest.contains(u'\\') && !rest.contains(u'/');
    }
    const auto isSeparator = [windows](QChar c) { return c == u'/' || (windows && c == u'\\'); };

    parts.separator = windows ? u'\\' : u'/';
    for (QChar c : rest) {
        if (isSeparator(c)) {
            parts.separator = c;
            break;
        }
    }

    qsizetype rootEnd = 0;
    while (rootEnd < rest.size() && isSeparator(rest[rootEnd]))
        ++rootEnd;
    parts.lead = drive + rest.left(rootEnd);

    qsizetype nameStart = rest.size();
    while (nameStart > rootEnd && !isSeparator(rest[nameStart - 1]))
        --nameStart;
    parts.name = rest.mid(nameStart);

    QString folder;
    for (qsizetype i = rootEnd; i < nameStart; ++i) {
        if (!isSeparator(rest[i])) {
            folder += rest[i];
        } else if (!folder.isEmpty()) {
            parts.folders.append(folder);
            folder.clear();
        }
    }
    return parts;
}

} // namespace

QString shortenPath(const QString &path, const std::function<int(const QString &)> &width, int maxWidth)
{
    if (width(path) <= maxWidth)
        return path;

    const PathParts parts = splitPath(path);
    const QString ellipsis = QStringLiteral("...") + parts.separator;
    qsizetype cut = 0; // leading folders replaced by the ellipsis
    bool keepLead = !parts.lead.isEmpty();
    bool keepEllipsis = true;

    const auto compose = [&] {
        QString text;
        if (keepLead)
            text += parts.lead;
        if (cut > 0 && keepEllipsis)
            text += ellipsis;
        for (qsizetype i = cut; i < parts.folders.size(); ++i)
            text += parts.folders[i] + parts.separator;
        return text + parts.name;
    };

    QString text = path;
    while (width(text) > maxWidth) {
        if (cut < parts.folders.size())
            ++cut;
        else if (keepLead)
            keepLead = false;
        else if (cut > 0 && keepEllipsis)
            keepEllipsis = false;
        else
            break; // only the file name is left, and it is never cut
        text = compose();
    }
    return text;
}

QString shortenPath(const QString &path, const QFontMetrics &metrics, int maxWidth)
{
    return shortenPath(
        path, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); }, maxWidth);
}
