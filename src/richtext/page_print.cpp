/*
 * Prints a rich-text document onto a paged device. printDocument works out the text rectangle from
 * the margins and the device's resolution, then clones the document. If PageFlow accepts the copy,
 * PageFlow cuts it into pages and draws them. Otherwise Qt's own document layout cuts it into
 * pages the size of the rectangle, after a check that its parts were placed in order. Both paths
 * use printPages, which opens one painter, asks progress before each page, clips and shifts each
 * page into the rectangle, and reports how the print ended.
 */
#include "richtext/page_print.h"

#include "richtext/page_flow.h"
#include "richtext/picture_display.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>

#include <cmath>
#include <memory>

namespace {

constexpr double DefaultMarginMm = 5.0;

double marginMm(int hundredths)
{
    // A stored 0 means the default 5 mm; any other value is hundredths, so 1250 gives 12.5 mm.
    return hundredths == 0 ? DefaultMarginMm : hundredths / 100.0;
}

// Draws the pages one after another into the rectangle; drawPage(painter, page) draws a page
// with its top left corner at the painter's origin.
template <typename DrawPage>
PrintResult printPages(QPagedPaintDevice &device, const QRect &rect, int pages, const PrintProgress &progress,
                       const DrawPage &drawPage)
{
    QPainter painter;
    if (!painter.begin(&device))
        return {PrintResult::DeviceFailed};
    for (int page = 0; page < pages; ++page) {
        // Progress is asked before the page is drawn, and stopping still ends the painter so the
        // device closes with the pages already drawn.
        if (progress && !progress(page + 1, pages)) {
            painter.end();
            return {PrintResult::Stopped};
        }
        // The painter begins on the first page, so only the pages after it need newPage.
        if (page > 0 && !device.newPage())
            return {PrintResult::DeviceFailed};
        // save and restore keep one page's clip and translation from adding up on the next page.
        painter.save();
        painter.setClipRect(rect);
        painter.translate(rect.topLeft());
        drawPage(painter, page);
        painter.restore();
    }
    return {painter.end() ? PrintResult::Printed : PrintResult::DeviceFailed};
}

PrintResult printFlow(QTextDocument &copy, QPagedPaintDevice &device, const QRect &rect,
                      const PrintProgress &progress)
{
    const PageFlow flow(copy, rect.size());
    return printPages(device, rect, flow.pageCount(), progress,
                      [&flow](QPainter &painter, int page) { flow.drawPage(painter, page); });
}

// Qt's layout places everything in one coordinate space of 26.6 fixed point: the top of
// whatever lies past 2^25 device pixels wraps round. Parts out of order tell it.
bool placedInOrder(QTextDocument &copy)
{
    QAbstractTextDocumentLayout &layout = *copy.documentLayout();
    double top = 0;
    for (auto it = copy.rootFrame()->begin(); !it.atEnd(); ++it) {
        const QRectF box = it.currentFrame() ? layout.frameBoundingRect(it.currentFrame())
                                             : layout.blockBoundingRect(it.currentBlock());
        // A box starting above the previous top, or one with negative height, shows that
        // coordinates wrapped round.
        if (box.top() < top || box.bottom() < box.top())
            return false;
        top = box.top();
    }
    // A wrapped document height falls short of the last part's top.
    return layout.documentSize().height() >= top;
}

// A document with tables or frames is laid out and cut into pages by Qt's document layout.
PrintResult printFramed(QTextDocument &copy, QPagedPaintDevice &device, const QRect &rect,
                        const PrintProgress &progress)
{
    // With no margin and a page size equal to the rectangle, each layout page is exactly one
    // printed page, which the translation and clip below rely on.
    copy.setDocumentMargin(0);
    copy.setPageSize(rect.size());
    if (!placedInOrder(copy))
        return {PrintResult::TooLong};
    QAbstractTextDocumentLayout &layout = *copy.documentLayout();
    return printPages(device, rect, copy.pageCount(), progress, [&](QPainter &painter, int page) {
        // Page n lies at layout y from n times the height; with a rectangle 1000 pixels tall, page
        // 2 is shifted up by 2000.
        painter.translate(0, -double(page) * rect.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, double(page) * rect.height(), rect.width(), rect.height());
        // Text without a colour of its own prints black whatever the palette says.
        context.palette.setColor(QPalette::Text, Qt::black);
        layout.draw(&painter, context);
    });
}

} // namespace

namespace PagePrint {

QRect printRect(const PageMargins &margins, int dpiX, int dpiY, QSize pagePixels)
{
    // There are 25.4 mm to an inch: at 600 dpi, 5 mm is 118.11 pixels, rounded to 118.
    const double perMmX = dpiX / 25.4;
    const double perMmY = dpiY / 25.4;
    // std::nearbyint rounds halves to even in the default rounding mode.
    const int left = int(std::nearbyint(marginMm(margins.left) * perMmX));
    const int top = int(std::nearbyint(marginMm(margins.top) * perMmY));
    // Right and bottom are edges measured back from the page's far side. At 600 dpi with default
    // margins, a page 4960 wide gives left 118 and right 4842, so the width is 4724.
    const int right = int(std::nearbyint(pagePixels.width() - marginMm(margins.right) * perMmX));
    const int bottom = int(std::nearbyint(pagePixels.height() - marginMm(margins.bottom) * perMmY));
    return QRect(left, top, right - left, bottom - top);
}

PrintResult printDocument(const QTextDocument &document, QPagedPaintDevice &device,
                          const PageMargins &margins, const PrintProgress &progress)
{
    const QRect rect = printRect(margins, device.logicalDpiX(), device.logicalDpiY(),
                                 QSize(device.width(), device.height()));
    // Margins that meet or cross on either axis leave an empty or negative rectangle.
    if (rect.width() <= 0 || rect.height() <= 0)
        return {PrintResult::NoRoom};

    // Laying out the clone for the printer leaves the caller's layout untouched; the unique_ptr
    // deletes the clone together with the PictureDisplay parented to it.
    const std::unique_ptr<QTextDocument> copy(document.clone());
    const bool flows = PageFlow::canFlow(*copy);
    if (flows)
        PageFlow::prepare(*copy, &device);
    else
        copy->documentLayout()->setPaintDevice(&device);
    PictureDisplay::install(copy.get());
    QTextOption option = copy->defaultTextOption();
    // Lets a word longer than the line break anywhere, so no text runs past the rectangle's edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(option);
    return flows ? printFlow(*copy, device, rect, progress) : printFramed(*copy, device, rect, progress);
}

} // namespace PagePrint
