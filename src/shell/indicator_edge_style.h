#pragma once

#include <QProxyStyle>

// Check boxes and radio buttons with an edge that shows on the window around them: the style's
// own edge is a shade of the window colour and fades into a dark theme, leaving an empty field
// where the box should be.
class IndicatorEdgeStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // A control's edge needs 3:1 to be made out; the rest is room for panels shaded from the window.
    static constexpr double EdgeContrast = 3.5;

    // Takes ownership of base, as QProxyStyle does.
    explicit IndicatorEdgeStyle(QStyle *base);

    // The edge drawn for a palette: the style's shade of the window where it shows, else the
    // same shade moved as far as it takes.
    static QColor edgeColour(const QPalette &palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
