#include "richtext/page_print.h"

#include "richtext/picture_display.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>
#include <memory>

namespace {

constexpr double DefaultMarginMm = 5.0;

double marginMm(int hundredths)
{
    return hundredths == 0 ? DefaultMarginMm : hundredths / 100.0;
}

} // namespace

namespace PagePrint {

QRect printRect(const PageMargins &margins, int dpiX, int dpiY, QSize pagePixels)
{
    const double perMmX = dpiX / 25.4;
    const double perMmY = dpiY / 25.4;
    // std::nearbyint rounds halves to even in the default rounding mode.
    const int left = int(std::nearbyint(marginMm(margins.left) * perMmX));
    const int top = int(std::nearbyint(marginMm(margins.top) * perMmY));
    const int right = int(std::nearbyint(pagePixels.width() - marginMm(margins.right) * perMmX));
    const int bottom = int(std::nearbyint(pagePixels.height() - marginMm(margins.bottom) * perMmY));
    return QRect(left, top, right - left, bottom - top);
}

bool printDocument(const QTextDocument &document, QPagedPaintDevice &device, const PageMargins &margins,
                   const PrintProgress &progress)
{
    const QRect rect = printRect(margins, device.logicalDpiX(), device.logicalDpiY(),
                                 QSize(device.width(), device.height()));
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;

    // Lay a copy out on the device, wrapped to the rectangle's width and cut into pages of its
    // height.
    const std::unique_ptr<QTextDocument> copy(document.clone());
    copy->documentLayout()->setPaintDevice(&device);
    PictureDisplay::install(copy.get());
    copy->setDocumentMargin(0);
    QTextOption option = copy->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(option);
    copy->setPageSize(rect.size());

    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const int pages = copy->pageCount();
    for (int page = 0; page < pages; ++page) {
        if (progress && !progress(page + 1, pages)) {
            painter.end();
            return false;
        }
        if (page > 0 && !device.newPage())
            return false;
        painter.save();
        painter.setClipRect(rect);
        painter.translate(rect.left(), rect.top() - page * rect.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, page * rect.height(), rect.width(), rect.height());
        context.palette.setColor(QPalette::Text, Qt::black);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end();
}

} // namespace PagePrint
