/*
 * Draws an extra one-pixel outline over the base style's check boxes, item-view checks and radio
 * buttons. Its colour starts from the window colour and is taken toward a contrast of EdgeContrast
 * against it.
 */
#include "shell/indicator_edge_style.h"

#include "platform/contrast.h"

#include <QPainter>
#include <QStyleOption>

IndicatorEdgeStyle::IndicatorEdgeStyle(QStyle *base) : QProxyStyle(base) {}

QColor IndicatorEdgeStyle::edgeColour(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    return Contrast::reaching(window.darker(140), window, EdgeContrast);
}

void IndicatorEdgeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                       QPainter *painter, const QWidget *widget) const
{
    // The base style paints first, so the outline lies on top of its indicator.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
    if (!box && element != PE_IndicatorRadioButton)
        return;
    painter->save();
    // Antialiasing is used only for the radio circle; a square edge on half-pixel coordinates
    // stays sharp without it.
    painter->setRenderHint(QPainter::Antialiasing, !box);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(edgeColour(option->palette), 1));
    // Inset by half a pixel so the one-pixel pen falls on whole pixels inside the option
    // rectangle.
    const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (box)
        painter->drawRect(edge);
    else
        painter->drawEllipse(edge);
    painter->restore();
}
