/*
 * Measures text contrast by the web accessibility formula and derives colours that reach a given
 * ratio. luminance linearises each sRGB channel and weights them, and ratio compares two
 * luminances. readableOn, reaching and muted all test candidates with ratio; the last two step
 * along a straight blend in 40 steps and return the first candidate that passes.
 */
#include "platform/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a gamma-encoded channel in 0..1 into linear light: below the knee it is a plain division,
// above it the power curve, so 0.5 gives about 0.214.
double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

QColor blend(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](double a, double b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// True for an empty list, since all_of holds vacuously.
bool readsOnAll(const QColor &colour, const QList<QColor> &backgrounds, double minimum)
{
    return std::all_of(backgrounds.cbegin(), backgrounds.cend(),
                       [&](const QColor &b) { return Contrast::ratio(colour, b) >= minimum; });
}

// Blend resolution: each step moves 2.5% of the way.
constexpr int Steps = 40;

} // namespace

namespace Contrast {

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &background, const QColor &preferred, double minimum)
{
    if (ratio(preferred, background) >= minimum)
        return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // On a tie black is chosen.
    return ratio(black, background) >= ratio(white, background) ? black : white;
}

QColor reaching(const QColor &preferred, const QColor &background, double minimum)
{
    // Black whenever it contrasts at least as well as white, so the blend moves away from the
    // background's lightness.
    const QColor target =
        ratio(Qt::black, background) >= ratio(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
    // Step 0 is preferred itself and step 40 is the target, so the final return is reached only
    // when even pure black or white falls short of minimum.
    for (int step = 0; step <= Steps; ++step) {
        const QColor candidate = blend(preferred, target, double(step) / Steps);
        if (ratio(candidate, background) >= minimum)
            return candidate;
    }
    return target;
}

QColor muted(const QColor &text, const QList<QColor> &backgrounds, double minimum)
{
    if (backgrounds.isEmpty())
        return text;
    // Half way is the faintest a disabled text is drawn; nearer the text only where it must be.
    for (int step = Steps / 2; step <= Steps; ++step) {
        // Step 20 is the midpoint of the first background and the text, step 40 the text itself;
        // on white with black text, step 20 gives (128,128,128), which reads at about 3.95 and is
        // passed over for 4.5.
        const QColor candidate = blend(backgrounds.first(), text, double(step) / Steps);
        if (readsOnAll(candidate, backgrounds, minimum))
            return candidate;
    }
    return text;
}

} // namespace Contrast
