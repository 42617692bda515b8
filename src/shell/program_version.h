#pragma once

#include <QString>

// The program's four-part file version, as the about box and the status bar show it.
QString programFileVersion();
