#pragma once

#include <QIcon>
#include <QList>

// The pictures of the main window's image list, by the index the actions, menus and toolbar use
// (20 and 21 are the encryption switch on and off). Each comes from the icon theme, falling back
// to a picture of our own, so it is never blank. An index the program does not use gives a null
// icon.
QIcon imageListIcon(int index);

// Every index of the image list the program uses, in increasing order.
QList<int> imageListIndices();

// The four pictures of the document map panel: 0 search, 1 go to line, 2 close, 3 refresh.
QIcon mapPanelIcon(int index);

// The program's own icon (a sheet of paper with a padlock).
QIcon programIcon();

// Makes themed icons available also where the desktop names no icon theme (a bare X server,
// offscreen): the XDG icon folders and an "icons" folder beside the executable are searched, and
// Breeze fills in what the desktop's theme lacks. Call once after the application object exists.
void installIconTheme();

// Light pictures for a dark colour theme, the desktop's own otherwise. Call after
// installIconTheme().
void setDarkIcons(bool dark);
