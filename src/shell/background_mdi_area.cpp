/*
 * A QMdiArea whose viewport paints "Quorvel" in bold italic serif at 101 pixels, centred, over the
 * background the base class draws first. The background is the palette's Dark brush, set again on
 * every palette change. letteringOn picks the three colours from that background's colour, and
 * paintEvent draws the text three times at different offsets so it looks raised.
 */
#include "shell/background_mdi_area.h"

#include "platform/contrast.h"

#include <QEvent>
#include <QPainter>

BackgroundMdiArea::BackgroundMdiArea(QWidget *parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("MdiArea"));
    setAccessibleName(QStringLiteral("Окна документов"));
    setBackground(palette().brush(QPalette::Dark));
}

BackgroundMdiArea::Lettering BackgroundMdiArea::letteringOn(const QColor &background)
{
    const QColor designedFace(0xE6, 0xE6, 0xE6);
    // The background counts as dark when white contrasts more with it than black does. Then edge
    // and shadow are lighter and darker shades of the background itself, and the designed grey
    // goes through Contrast::reaching against it.
    const bool dark = Contrast::ratio(Qt::white, background) > Contrast::ratio(Qt::black, background);
    if (!dark)
        return {QColor(Qt::white), QColor(0xB4, 0xB4, 0xB4), designedFace};
    return {background.lighter(170), background.darker(300), Contrast::reaching(designedFace, background)};
}

void BackgroundMdiArea::changeEvent(QEvent *event)
{
    QMdiArea::changeEvent(event);
    // The area takes its background from the palette only once; a theme chosen later brings
    // its own.
    if (event->type() == QEvent::PaletteChange)
        setBackground(palette().brush(QPalette::Dark));
}

void BackgroundMdiArea::paintEvent(QPaintEvent *event)
{
    QMdiArea::paintEvent(event);

    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(101);
    font.setBold(true);
    font.setItalic(true);
    QPainter painter(viewport());
    painter.setFont(font);
    const QRect area = viewport()->rect();
    const QString text = QStringLiteral("Quorvel");
    const Lettering colours = letteringOn(background().color());
    // Raised: a light edge above and left, a shadow below and right, the face between.
    painter.setPen(colours.edge);
    // Edge at (-1,-1), shadow at (2,2), then the unshifted face last, so it covers the middle of
    // both and leaves their rims showing.
    painter.drawText(area.translated(-1, -1), Qt::AlignCenter, text);
    painter.setPen(colours.shadow);
    painter.drawText(area.translated(2, 2), Qt::AlignCenter, text);
    painter.setPen(colours.face);
    painter.drawText(area, Qt::AlignCenter, text);
}
