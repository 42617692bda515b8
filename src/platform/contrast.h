#pragma once

#include <QColor>
#include <QList>

// Text contrast as the web's accessibility guidelines measure it: relative luminance and the
// ratio of two colours, from 1 (the same) to 21 (black on white).
namespace Contrast {

// The usual bar for body text.
inline constexpr double Readable = 4.5;

double luminance(const QColor &colour);
double ratio(const QColor &a, const QColor &b);

// preferred where it reads on the background; otherwise black or white, whichever reads better
// (dark on light, light on dark).
QColor readableOn(const QColor &background, const QColor &preferred, double minimum = Readable);

// preferred moved towards black on a light background or white on a dark one, only as far as
// it takes to read: a coloured text keeps its hue where it can.
QColor reaching(const QColor &preferred, const QColor &background, double minimum = Readable);

// A colour between the first background and text, as faint as may be while it still reads on
// every background given: for disabled text, visibly off yet legible. text itself when even it
// does not read.
QColor muted(const QColor &text, const QList<QColor> &backgrounds, double minimum = Readable);

} // namespace Contrast
