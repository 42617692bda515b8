/*
 * Paints the shaded backgrounds and embossed labels that the dialogs use. GradientPanel builds its
 * vertical gradient from the palette's window colour on every paint, so a new colour theme shows
 * at the next repaint. With a FlatRounded border it fills a rounded, outlined shape on the plain
 * colour instead of filling the whole rectangle. RaisedLabel draws its text three times at small
 * offsets and widens its size hints to make room for them.
 */
#include "dialogs/gradient_panel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

GradientPanel::GradientPanel(QWidget *parent, Border border) : QWidget(parent), m_border(border)
{
    setAutoFillBackground(false);
}

void GradientPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = palette().color(QPalette::Window);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0.0, base.lighter(112));
    gradient.setColorAt(1.0, base.darker(110));

    if (m_border == Border::None) {
        painter.fillRect(rect(), gradient);
        return;
    }
    // The window behind the rounded corners keeps its plain colour.
    painter.fillRect(rect(), base);
    // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing draws it
    // as a single crisp line inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, 6, 6);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(path);
}

RaisedLabel::RaisedLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

// One pixel of room on each side for the edge and the shadow.
QSize RaisedLabel::sizeHint() const
{
    return QLabel::sizeHint() + QSize(2, 2);
}

QSize RaisedLabel::minimumSizeHint() const
{
    return QLabel::minimumSizeHint() + QSize(2, 2);
}

void RaisedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    // Shrinking by one pixel leaves room for the ±1 offsets below, which the size hints added. The
    // highlight is drawn first and the shadow second, so the real text, drawn last, lies on top of
    // both.
    const QRect area = contentsRect().adjusted(1, 1, -1, -1);
    const int flags = int(alignment()) | Qt::TextShowMnemonic;
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(area.translated(-1, -1), flags, text());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(area.translated(1, 1), flags, text());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, flags, text());
}
