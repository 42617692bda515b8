#include "richtext/page_flow.h"

#include "richtext/no_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Lengths in a document are pixels at 96 dpi (see rtf_units.h).
constexpr double DocumentDpi = 96.0;

// Runs of text without a place to break that are longer than this get the two-step breaking
// below; a shorter one costs Qt's own scan no more than a line does.
constexpr int LongWord = 256;

// Where Qt's word breaking may end a line in a block's text: the line-break opportunities and
// both sides of every space and inline object.
class BreakStops
{
public:
    explicit BreakStops(const QString &text)
    {
        std::vector<bool> stop(size_t(text.size()) + 1, false);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary())
            stop[size_t(at)] = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isSpace() || c == QChar::ObjectReplacementCharacter)
                stop[size_t(i)] = stop[size_t(i) + 1] = true;
        }
        qsizetype last = 0;
        for (size_t i = 1; i < stop.size(); ++i) {
            if (!stop[i])
                continue;
            m_positions.push_back(int(i));
            m_longestGap = std::max(m_longestGap, qsizetype(i) - last);
            last = qsizetype(i);
        }
        m_longestGap = std::max(m_longestGap, text.size() - last);
    }

    bool hasLongWord() const { return m_longestGap > LongWord; }

    // Whether a line could end after from and no later than to.
    bool anyWithin(int from, int to) const
    {
        const auto it = std::upper_bound(m_positions.begin(), m_positions.end(), from);
        return it != m_positions.end() && *it <= to;
    }

private:
    std::vector<int> m_positions;
    qsizetype m_longestGap = 0;
};

void setWrapMode(QTextLayout &layout, QTextOption::WrapMode mode)
{
    QTextOption option = layout.textOption();
    option.setWrapMode(mode);
    layout.setTextOption(option);
}

// Qt's word-or-anywhere breaking scans to the end of the word that does not fit before it
// falls back to breaking anywhere: inside a long word that is the rest of the word for every
// line. A line is broken anywhere first; only when that line holds a place where the word
// breaking could have ended it is the line broken again by words. Where it holds none, the
// first word did not fit, and word breaking would have given the same line.
void breakLine(QTextLayout &layout, QTextLine &line, double width, const BreakStops *stops, int textLength)
{
    if (!stops) {
        line.setLineWidth(width);
        return;
    }
    setWrapMode(layout, QTextOption::WrapAnywhere);
    line.setLineWidth(width);
    setWrapMode(layout, QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int end = line.textStart() + line.textLength();
    if (end < textLength && stops->anyWithin(line.textStart(), end))
        line.setLineWidth(width);
}

Qt::Alignment visualAlignment(Qt::Alignment align, Qt::LayoutDirection direction)
{
    if (!(align & Qt::AlignHorizontal_Mask))
        align |= Qt::AlignLeft;
    if (!(align & Qt::AlignAbsolute) && (align & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            align ^= (Qt::AlignLeft | Qt::AlignRight);
        align |= Qt::AlignAbsolute;
    }
    return align;
}

} // namespace

bool PageFlow::canFlow(const QTextDocument &document)
{
    return document.rootFrame()->childFrames().isEmpty();
}

void PageFlow::prepare(QTextDocument &document, QPaintDevice *device)
{
    auto *layout = new NoLayout(&document);
    layout->setPaintDevice(device);
    document.setDocumentLayout(layout);
}

PageFlow::PageFlow(QTextDocument &document, QSizeF page) : m_document(document), m_page(page)
{
    if (const QPaintDevice *device = document.documentLayout()->paintDevice())
        m_scale = device->logicalDpiY() / DocumentDpi;
    m_pageStarts.push_back(0);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.isVisible())
            layBlock(block);
    }
}

void PageFlow::newPage()
{
    m_pageStarts.push_back(m_lines.size());
    m_y = 0;
    m_pageUsed = false;
}

void PageFlow::place(Placed placed, double breakHeight)
{
    // A line that does not fit goes to the top of the next page (space before it is not carried
    // over); one taller than a page starts a page of its own and is cut at its foot.
    if (m_breakPending || m_y + breakHeight > m_page.height()) {
        if (m_pageUsed)
            newPage();
        placed.top = 0;
    }
    m_breakPending = false;
    m_lines.push_back(placed);
    m_pageUsed = true;
}

void PageFlow::layBlock(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    QTextLayout *layout = block.layout();
    const Qt::LayoutDirection direction = block.textDirection();

    QTextOption option = m_document.defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    option.setAlignment(visualAlignment(format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment()
                                                                                        : option.alignment(),
                                        direction));
    if (format.nonBreakableLines())
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);

    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        m_breakPending = m_pageUsed;
    // Between paragraphs the larger of the two margins, as in Qt's layout.
    const double gap =
        m_havePrevious ? std::max(format.topMargin(), m_previousFormat.bottomMargin()) : format.topMargin();
    m_y += gap * m_scale;
    m_previousFormat = format;
    m_havePrevious = true;

    double indent = format.indent();
    if (const QTextList *list = block.textList())
        indent += list->format().indent();
    indent *= m_document.indentWidth() * m_scale;
    const bool rtl = direction == Qt::RightToLeft;
    const double areaLeft = format.leftMargin() * m_scale + (rtl ? 0 : indent);
    const double areaRight = m_page.width() - format.rightMargin() * m_scale - (rtl ? indent : 0);

    const QString text = block.text();
    std::unique_ptr<BreakStops> stops;
    if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere && text.size() > LongWord) {
        stops = std::make_unique<BreakStops>(text);
        if (!stops->hasLongWord())
            stops.reset();
    }

    const int heightType = format.lineHeightType();
    layout->setPosition(QPointF());
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        double left = areaLeft;
        double right = areaRight;
        if (line.lineNumber() == 0) {
            const double textIndent = format.textIndent() * m_scale;
            (rtl ? right : left) += rtl ? -textIndent : textIndent;
        }
        breakLine(*layout, line, std::max(right - left, 1.0), stops.get(), int(text.size()));

        // Line spacing as Qt's layout reads the block format.
        const double lineHeight =
            format.lineHeight(std::ceil(line.ascent() + line.descent() + line.leading()), m_scale);
        double breakHeight = line.height();
        double adjustment = 0;
        if (heightType == QTextBlockFormat::FixedHeight || heightType == QTextBlockFormat::MinimumHeight) {
            breakHeight = format.lineHeight(line.height(), m_scale);
            adjustment = heightType == QTextBlockFormat::FixedHeight
                             ? line.ascent() + std::max(line.leading(), qreal(0)) - lineHeight * 4 / 5
                             : line.height() - lineHeight;
        }
        place({block, layout, line.lineNumber(), float(areaLeft), float(areaRight), float(m_y),
               float(lineHeight)},
              breakHeight);
        m_y = m_lines.back().top;
        line.setPosition(QPointF(left, m_y - adjustment));
        m_y += lineHeight;
    }
    layout->endLayout();
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
        m_breakPending = true;
}

void PageFlow::drawPage(QPainter &painter, int page) const
{
    const size_t begin = m_pageStarts[size_t(page)];
    const size_t end =
        size_t(page) + 1 < m_pageStarts.size() ? m_pageStarts[size_t(page) + 1] : m_lines.size();
    painter.setPen(Qt::black);
    for (size_t i = begin; i < end; ++i) {
        const Placed &placed = m_lines[i];
        drawDecorations(painter, placed);
        placed.layout->lineAt(placed.line).draw(&painter, QPointF());
    }
}

void PageFlow::drawDecorations(QPainter &painter, const Placed &placed) const
{
    const QTextBlockFormat format = placed.block.blockFormat();
    const QRectF slot(placed.left, placed.top, placed.right - placed.left, placed.height);
    const QBrush background = format.background();
    if (background.style() != Qt::NoBrush)
        painter.fillRect(slot, background);
    if (placed.line == 0 && placed.block.textList())
        drawListMarker(painter, placed);
    if (placed.line == placed.layout->lineCount() - 1 &&
        format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        const double width =
            format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth).value(slot.width());
        const double y = slot.bottom();
        painter.save();
        painter.setPen(QPen(Qt::darkGray, 0));
        painter.drawLine(QLineF(slot.center().x() - width / 2, y, slot.center().x() + width / 2, y));
        painter.restore();
    }
}

// The bullet or number before a list item's first line, in the item's first character's font.
void PageFlow::drawListMarker(QPainter &painter, const Placed &placed) const
{
    const QTextList *list = placed.block.textList();
    const QTextListFormat::Style style = list->format().style();
    if (style == QTextListFormat::ListStyleUndefined)
        return;
    const QFont font(placed.block.charFormat().font(), m_document.documentLayout()->paintDevice());
    const QFontMetricsF metrics(font);
    const QTextLine line = placed.layout->lineAt(placed.line);
    const QRectF text = line.naturalTextRect();
    const bool rtl = placed.block.textDirection() == Qt::RightToLeft;
    const QString number = list->itemText(placed.block);
    const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                        style == QTextListFormat::ListSquare;
    const QSizeF size = bullet ? QSizeF(metrics.lineSpacing() / 3, metrics.lineSpacing() / 3)
                               : QSizeF(metrics.horizontalAdvance(number), metrics.height());
    const double space = metrics.horizontalAdvance(QLatin1Char(' '));
    const double x = rtl ? text.right() + space : text.left() - space - size.width();
    const QRectF marker(QPointF(x, text.top() + metrics.height() / 2 - size.height() / 2), size);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (style) {
    case QTextListFormat::ListSquare:
        painter.fillRect(marker, Qt::black);
        break;
    case QTextListFormat::ListCircle:
        painter.setPen(QPen(Qt::black, 0));
        painter.drawEllipse(marker);
        break;
    case QTextListFormat::ListDisc:
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(marker);
        break;
    default:
        painter.setFont(font);
        painter.drawText(marker, Qt::AlignRight | Qt::AlignVCenter, number);
        break;
    }
    painter.restore();
}
