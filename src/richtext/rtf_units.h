#pragma once

#include <cmath>

// RTF measures lengths in twips (1/1440 inch). In a QTextDocument we keep block margins,
// indents and image sizes in pixels at 96 dpi, the unit Qt's own HTML import uses for "px":
// one pixel is 15 twips. Reader and writer both convert here so a round trip keeps values.
namespace RtfUnits {

inline constexpr double TwipsPerPixel = 15.0;

inline constexpr double twipsToPixels(double twips)
{
    return twips / TwipsPerPixel;
}

inline int pixelsToTwips(double pixels)
{
    return int(std::lround(pixels * TwipsPerPixel));
}

} // namespace RtfUnits
