#pragma once

#include <QRect>
#include <QSize>

#include <functional>

class QPagedPaintDevice;
class QTextDocument;

// Page margins in hundredths of a millimetre; 0 stands for 5 mm when printing.
struct PageMargins
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const PageMargins &, const PageMargins &) = default;
};

// Hears of each page before it is drawn (1-based, of all); answering false stops the print.
using PrintProgress = std::function<bool(int page, int pages)>;

// How a print ended.
struct PrintResult
{
    enum Outcome
    {
        Printed,
        Stopped,      // progress answered false
        NoRoom,       // the margins leave no room on the page
        DeviceFailed, // the device refused the painter or a new page
        TooLong,      // taller than the platform's layout can place (tables and frames only)
    };
    Outcome outcome = Printed;

    explicit operator bool() const { return outcome == Printed; }
};

// The page layout of printing, shared by the editor's printer and the command-line PDF export so
// that both put the text in the same place.
namespace PagePrint {

// The rectangle the text is printed into, in device pixels: each margin (5 mm when 0) converted
// with the device's resolution, rounded half to even, taken off the printable page.
QRect printRect(const PageMargins &margins, int dpiX, int dpiY, QSize pagePixels);

// Prints the whole formatted document into printRect() of every page of the device, every line
// of it, a paragraph split across as many pages as it needs. A copy is laid out, so the document
// keeps its own layout. Anything but Printed leaves a print the caller discards (the device may
// hold the pages drawn so far).
PrintResult printDocument(const QTextDocument &document, QPagedPaintDevice &device,
                          const PageMargins &margins, const PrintProgress &progress = {});

} // namespace PagePrint
