#pragma once

#include "document/document_text.h"
#include "richtext/char_attributes.h"
#include "richtext/page_print.h"
#include "richtext/text_list.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRect>
#include <QTextEdit>

#include <cstdint>
#include <functional>

class QMimeData;
class QPrinter;

// The editor's rich-edit control: what the editor window, the document map and the formatting
// commands ask of it, in the terms they ask it (character positions, lines, window-system
// colours, whole points). Word wrap is off, so a line is a paragraph (a QTextBlock); character
// positions count one for each paragraph break, as the control's do.
class RichEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit RichEdit(QWidget *parent = nullptr);

    // Plain-text mode decides how text is loaded and saved (the control's text list) and keeps
    // formatting out of pasted text; what the control already holds keeps its formatting.
    bool isPlainTextMode() const { return m_plainTextMode; }
    void setPlainTextMode(bool on);

    bool isModified() const;
    void setModified(bool modified);

    // Lines. lineIndex gives -1 for a line past the end; lineFromChar takes a negative position
    // as the start of the selection and a position past the end as the last line.
    int lineCount() const;
    int lineIndex(int line) const;
    int lineLength(int line) const;
    int lineFromChar(int position) const;

    int selectionStart() const;
    int selectionLength() const;
    // The caret ends at start + length; the range is clamped to the text.
    void setSelection(int start, int length);

    // The character format of the selection's first character (of the caret when nothing is
    // selected), as the window system reads it.
    ReportedCharFormat selectionCharFormat() const;
    // Applies font name, size, colour (0: automatic), charset and style; the background stays.
    void setSelectionCharFormat(const ReportedCharFormat &format);
    // An explicit background colour 0x00BBGGRR (0 is black, not "none").
    void setSelectionBackground(std::uint32_t color);

    // The control's own font: what text typed where no format is given (a new document, a line
    // read without formatting) takes. Text already there keeps its look: the document's default
    // font, against which its runs are read, saved and drawn, never changes.
    void setDefaultCharFormat(const ReportedCharFormat &format);
    int defaultCharset() const { return m_defaultCharset; }

    PageMargins pageMargins() const { return m_pageMargins; }
    void setPageMargins(const PageMargins &margins) { m_pageMargins = margins; }

    // The page layout of PagePrint, which the command-line PDF export shares.
    static QRect printRect(const PageMargins &margins, int dpiX, int dpiY, QSize pagePixels)
    {
        return PagePrint::printRect(margins, dpiX, dpiY, pagePixels);
    }
    // Prints the whole formatted document into printRect() of every page. The caller names the
    // job (QPrinter::setDocName). progress hears of each page before it is drawn (1-based, of
    // all) and may stop the print by answering false; the job is then aborted.
    using PrintProgress = ::PrintProgress;
    PrintResult printDocument(QPrinter &printer, const PrintProgress &progress = {}) const;

    // Loads under the text-list rules (RTF only in rich-text mode); the encoding of plain text
    // is remembered for saving. Clears the modified flag.
    DocumentText::LoadResult loadFromData(QByteArrayView data, int codePage);
    QByteArray saveToData(int codePage) const;
    // How saveToData writes, for a caller that saves the document itself (a few paragraphs at a time).
    DocumentText::SaveOptions saveOptions(int codePage) const;
    // Puts another document in place; the one it replaces goes unless someone else owns it.
    void replaceDocument(QTextDocument *document);
    TextEncoding textEncoding() const { return m_textEncoding; }
    void setTextEncoding(TextEncoding encoding) { m_textEncoding = encoding; }

    // What the selection gives a copy, a cut, the X selection or a drag passes through this
    // first; it may return other data in its place, which then owns what it was given.
    using SelectionExport = std::function<QMimeData *(QMimeData *)>;
    void setSelectionExport(SelectionExport exportData) { m_selectionExport = std::move(exportData); }

signals:
    // 1-based, whenever the caret moves to another line or column.
    void caretLineColChanged(int line, int column);
    // Input events, reported after the control has handled them.
    void entered();
    void mousePressed(Qt::MouseButton button);
    void clicked();
    void keyReleased();
    void mouseLeft();
    // The document's modified flag changed, whichever document the control shows.
    void modificationChanged(bool modified);
    // Another document was put in place: what held the old one must let it go.
    void documentReplaced();

protected:
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    void reportCaret();
    void followDocument();
    void keepSelectionVisible();
    QTextCharFormat formatAt(int position) const;
    void takeOwnFontForTyping();

    bool m_plainTextMode = false;
    int m_defaultCharset = DocumentText::EditorCharset;
    QTextCharFormat m_ownFont;
    PageMargins m_pageMargins;
    TextEncoding m_textEncoding = TextEncoding::CodePage;
    int m_caretLine = 0;
    int m_caretColumn = 0;
    SelectionExport m_selectionExport;
};
