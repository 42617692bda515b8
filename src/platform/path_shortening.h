#pragma once

#include <QString>

#include <functional>

class QFontMetrics;

// Shortens a full path for a window caption the way the classic file-name minimiser of the
// Windows toolkits does: while the text is wider than maxWidth, the folders after the drive and
// root are replaced one at a time from the left by "...", then the drive and root go, and at last
// the "..." too. The file name itself is never cut, so the result may stay wider than maxWidth.
//
// Both '\' (with a drive such as "C:") and '/' paths are understood; the shortened text keeps the
// separator the path uses.
QString shortenPath(const QString &path, const std::function<int(const QString &)> &width, int maxWidth);

// The same, measured as the text would be drawn with metrics.
QString shortenPath(const QString &path, const QFontMetrics &metrics, int maxWidth);
