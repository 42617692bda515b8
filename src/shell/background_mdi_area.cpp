#include "shell/background_mdi_area.h"

#include <QPainter>

BackgroundMdiArea::BackgroundMdiArea(QWidget *parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("MdiArea"));
    setAccessibleName(QStringLiteral("Окна документов"));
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
    // Raised: a light edge above and left, a shadow below and right, the face between.
    painter.setPen(QColor(Qt::white));
    painter.drawText(area.translated(-1, -1), Qt::AlignCenter, text);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawText(area.translated(2, 2), Qt::AlignCenter, text);
    painter.setPen(QColor(0xE6, 0xE6, 0xE6));
    painter.drawText(area, Qt::AlignCenter, text);
}
