#pragma once

#include <QString>
#include <QStringList>

// The program's colour themes: a Qt style, a palette and now and then a little style sheet,
// each kept as a small data file in the resources; "Windows" is the system's plain look.
namespace Themes {

inline const QString StartTheme = QStringLiteral("Smokey Quartz Kamri");
inline const QString SystemTheme = QStringLiteral("Windows");

// Remembers the system's own style and palette, for "Windows". Call once, before any theme.
void captureSystemLook();

// Every theme's name, the system look among them, in no particular order.
QStringList names();
bool contains(const QString &name);

// Switches the whole program to the named theme; false, with nothing changed, for a name no
// theme bears.
bool apply(const QString &name);
// The active theme's name; empty before any theme was applied.
QString active();

} // namespace Themes
