#pragma once

#include <QString>
#include <QStringList>

// The colour themes the program offers, by name; "Windows" is the plain system look.
namespace ThemeCatalog {

inline const QString StartTheme = QStringLiteral("Smokey Quartz Kamri");

QStringList names();
bool contains(const QString &name);

} // namespace ThemeCatalog
