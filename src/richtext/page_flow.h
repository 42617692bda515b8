#pragma once

#include <QSizeF>
#include <QTextBlock>

#include <vector>

class QPainter;
class QPaintDevice;
class QTextDocument;
class QTextLayout;

// The text of a document cut into pages, line by line, for printing. Qt's own document layout
// keeps one coordinate space for the whole document in 26.6 fixed point, so a document taller
// than 2^25 device pixels (some 2 400 A4 pages at 1200 dpi) wraps round and prints blank; and
// for a long unbroken word its line breaking rescans the rest of the word for every line. Here
// each line is placed on its page in page coordinates, and a line inside a long word is broken
// anywhere at once, which gives the same line as Qt's word-or-anywhere breaking would.
//
// Only a document whose root frame holds blocks alone (no tables or other frames) can flow;
// such a document is laid out here and never by Qt's document layout.
class PageFlow
{
public:
    // True when every part of the document is a block of the root frame.
    static bool canFlow(const QTextDocument &document);

    // Gives the document a layout that lays out nothing by itself and measures on the device;
    // to be called on a document that has no layout yet, before the handlers are installed.
    static void prepare(QTextDocument &document, QPaintDevice *device);

    // Lays the prepared document out into pages of the given size in device pixels.
    PageFlow(QTextDocument &document, QSizeF page);

    int pageCount() const { return int(m_pageStarts.size()); }

    // Draws one page (0-based) with the page's top left corner at the painter's origin.
    void drawPage(QPainter &painter, int page) const;

private:
    struct Placed
    {
        QTextBlock block;
        QTextLayout *layout = nullptr;
        int line = 0;
        float left = 0; // the block's text area on the page
        float right = 0;
        float top = 0; // the line's slot on the page
        float height = 0;
    };

    void layBlock(const QTextBlock &block);
    void place(Placed placed, double breakHeight);
    void newPage();
    void drawDecorations(QPainter &painter, const Placed &placed) const;
    void drawListMarker(QPainter &painter, const Placed &placed) const;

    QTextDocument &m_document;
    QSizeF m_page;
    double m_scale = 1; // device pixels per document pixel (96 dpi)
    double m_y = 0;     // where the next line goes on the current page
    bool m_pageUsed = false;
    bool m_breakPending = false; // a block asked for a page break after it
    QTextBlockFormat m_previousFormat;
    bool m_havePrevious = false;
    std::vector<Placed> m_lines;
    std::vector<size_t> m_pageStarts; // index of each page's first line in m_lines
};
