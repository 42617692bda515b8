/*
 * Keeps a fixed list of theme names in alphabetical order and answers whether a given name is
 * among them. The list is built anew on every call and reads no theme file.
 */
#include "shell/theme_catalog.h"

namespace ThemeCatalog {

QStringList names()
{
    return {
        QStringLiteral("Amethyst Kamri"),   QStringLiteral("Aqua Graphite"),
        QStringLiteral("Aqua Light Slate"), QStringLiteral("Auric"),
        QStringLiteral("Charcoal Dark Slate"), QStringLiteral("Cyan Dusk"),
        QStringLiteral("Golden Graphite"),  QStringLiteral("Iceberg Classico"),
        QStringLiteral("Lavender Classico"), QStringLiteral("Light"),
        QStringLiteral("Luna"),             QStringLiteral("Metropolis UI Blue"),
        QStringLiteral("Obsidian"),         QStringLiteral("Onyx Blue"),
        QStringLiteral("Ruby Graphite"),    QStringLiteral("Sapphire Kamri"),
        QStringLiteral("Silver"),           QStringLiteral("Sky"),
        QStringLiteral("Smokey Quartz Kamri"), QStringLiteral("Tablet Light"),
        QStringLiteral("Windows"),          QStringLiteral("Windows10"),
        QStringLiteral("Windows10 Blue"),   QStringLiteral("Windows10 Green"),
        QStringLiteral("Windows10 Purple"), QStringLiteral("Windows10 SlateGray"),
    };
}

// The match is exact and case-sensitive, as QStringList::contains is by default, so "light" is not
// found although "Light" is. Each call builds the whole list again through names().
bool contains(const QString &name)
{
    return names().contains(name);
}

} // namespace ThemeCatalog
