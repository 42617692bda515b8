#include "editor/richedit.h"

#include "document/doc_types.h"
#include "editor/readable_text.h"
#include "platform/file_drop.h"
#include "richtext/picture_display.h"
#include "richtext/rich_text_format.h"

#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent)
{
    setLineWrapMode(QTextEdit::NoWrap);
    QFont font(DocumentText::EditorFontName);
    font.setPointSize(DocumentText::EditorPointSize);
    setFont(font);
    // Left to right unless a paragraph says otherwise: without a direction the layout scans every
    // paragraph after an edit for one. Loaded documents take this option over.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    // Pictures stay encoded in the document and are decoded at the size shown.
    PictureDisplay::install(document());
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichEdit::reportCaret);
    followDocument();
    keepSelectionVisible();
}

void RichEdit::followDocument()
{
    connect(document(), &QTextDocument::modificationChanged, this, &RichEdit::modificationChanged);
}

void RichEdit::replaceDocument(QTextDocument *replacement)
{
    QTextDocument *previous = document();
    const bool wasModified = previous->isModified();
    disconnect(previous, &QTextDocument::modificationChanged, this, &RichEdit::modificationChanged);
    emit documentReplaced();
    setDocument(replacement);
    followDocument();
    if (replacement->isModified() != wasModified)
        emit modificationChanged(replacement->isModified());
}

// The selection stays as visible without the focus as with it, so what a search found, or what
// a command is about to change, can be seen while a dialog has the focus.
void RichEdit::keepSelectionVisible()
{
    QPalette p = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    if (p != palette())
        setPalette(p);
}

void RichEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // A new colour theme brings a new highlight.
    if (event->type() == QEvent::PaletteChange)
        keepSelectionVisible();
}

QMimeData *RichEdit::createMimeDataFromSelection() const
{
    QMimeData *data = QTextEdit::createMimeDataFromSelection();
    return m_selectionExport ? m_selectionExport(data) : data;
}

void RichEdit::setPlainTextMode(bool on)
{
    m_plainTextMode = on;
    setAcceptRichText(!on);
}

bool RichEdit::isModified() const
{
    return document()->isModified();
}

void RichEdit::setModified(bool modified)
{
    document()->setModified(modified);
}

int RichEdit::lineCount() const
{
    return document()->blockCount();
}

int RichEdit::lineIndex(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

int RichEdit::lineLength(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? block.length() - 1 : 0;
}

int RichEdit::lineFromChar(int position) const
{
    if (position < 0)
        position = selectionStart();
    const QTextBlock block = document()->findBlock(position);
    return block.isValid() ? block.blockNumber() : document()->blockCount() - 1;
}

int RichEdit::selectionStart() const
{
    return textCursor().selectionStart();
}

int RichEdit::selectionLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void RichEdit::setSelection(int start, int length)
{
    const int last = document()->characterCount() - 1; // the final paragraph mark is not text
    const int from = std::clamp(start, 0, last);
    const int to = std::clamp(start + std::max(length, 0), from, last);
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QTextCharFormat RichEdit::formatAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position))
            return fragment.charFormat();
    }
    return block.charFormat();
}

ReportedCharFormat RichEdit::selectionCharFormat() const
{
    const QTextCursor cursor = textCursor();
    // Without a selection, the format that typing would use.
    const QTextCharFormat format =
        cursor.hasSelection() ? formatAt(cursor.selectionStart()) : currentCharFormat();
    return reportCharFormat(resolveCharAttributes(format, document()->defaultFont(), m_defaultCharset));
}

void RichEdit::setSelectionCharFormat(const ReportedCharFormat &format)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{format.fontName});
    f.setFontPointSize(format.size);
    f.setFontWeight(format.style & FontStyle::Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(format.style & FontStyle::Italic);
    f.setFontUnderline(format.style & FontStyle::Underline);
    f.setFontStrikeOut(format.style & FontStyle::StrikeOut);
    // Reading reports the automatic colour as 0, so 0 given back keeps it automatic.
    if (format.color == 0)
        f.setForeground(QBrush());
    else
        f.setForeground(QColor::fromRgb(rgbFromColorRef(format.color)));
    f.setProperty(RichTextFormat::CharsetProperty, format.charset);
    mergeCurrentCharFormat(f);
}

void RichEdit::setSelectionBackground(std::uint32_t color)
{
    QTextCharFormat f;
    f.setBackground(QColor::fromRgb(rgbFromColorRef(color)));
    mergeCurrentCharFormat(f);
}

void RichEdit::setDefaultCharFormat(const ReportedCharFormat &format)
{
    // Not the widget's font: that is the document's default, and every run that names no font
    // of its own would take it on screen and in its RTF.
    QTextCharFormat own;
    own.setFontFamilies(QStringList{format.fontName});
    own.setFontPointSize(std::max(format.size, 1));
    own.setFontWeight(format.style & FontStyle::Bold ? QFont::Bold : QFont::Normal);
    own.setFontItalic(format.style & FontStyle::Italic);
    own.setFontUnderline(format.style & FontStyle::Underline);
    own.setFontStrikeOut(format.style & FontStyle::StrikeOut);
    own.setProperty(RichTextFormat::CharsetProperty, format.charset);
    m_ownFont = own;
}

namespace {

bool namesAFont(const QTextCharFormat &format)
{
    for (const int property :
         {int(QTextFormat::FontFamilies), int(QTextFormat::FontFamily), int(QTextFormat::FontPointSize),
          int(QTextFormat::FontPixelSize), int(QTextFormat::FontWeight), int(QTextFormat::FontItalic),
          int(QTextFormat::FontUnderline), int(QTextFormat::TextUnderlineStyle),
          int(QTextFormat::FontStrikeOut), int(RichTextFormat::CharsetProperty)})
        if (format.hasProperty(property))
            return true;
    return false;
}

} // namespace

// Called just before typed text goes in: where the text would take no font of its own, it takes
// the control's. Only the caret's format for this insertion changes, nothing in the document.
void RichEdit::takeOwnFontForTyping()
{
    const QTextCursor cursor = textCursor();
    if (m_ownFont.propertyCount() == 0 || cursor.hasSelection() || isReadOnly())
        return;
    QTextCharFormat format = cursor.charFormat();
    if (namesAFont(format))
        return;
    format.merge(m_ownFont);
    setCurrentCharFormat(format);
}

PrintResult RichEdit::printDocument(QPrinter &printer, const PrintProgress &progress) const
{
    // Aborted before the painter ends, so the printer drops what it spooled.
    return PagePrint::printDocument(*document(), printer, m_pageMargins, [&](int page, int pages) {
        if (!progress || progress(page, pages))
            return true;
        printer.abort();
        return false;
    });
}

DocumentText::LoadResult RichEdit::loadFromData(QByteArrayView data, int codePage)
{
    const DocumentText::Mode mode = m_plainTextMode ? DocumentText::Mode::Plain : DocumentText::Mode::Rich;
    // Filled apart and then put in place, a document is laid out as it is shown, not all at once
    // while it is read: a large document appears at once and the rest follows in the background.
    auto *loaded = new QTextDocument(this);
    loaded->setDefaultFont(document()->defaultFont());
    loaded->setDocumentMargin(document()->documentMargin());
    loaded->setDefaultTextOption(document()->defaultTextOption());
    // Asking for the layout creates it, and a document with a layout is laid out at every edit:
    // the pictures' handler comes only once the document is read.
    const DocumentText::LoadResult result = DocumentText::load(*loaded, data, mode, codePage);
    PictureDisplay::install(loaded);
    replaceDocument(loaded);
    m_textEncoding = result.encoding;
    moveCursor(QTextCursor::Start);
    setModified(false);
    return result;
}

DocumentText::SaveOptions RichEdit::saveOptions(int codePage) const
{
    DocumentText::SaveOptions options;
    options.mode = m_plainTextMode ? DocumentText::Mode::Plain : DocumentText::Mode::Rich;
    options.encoding = m_textEncoding;
    options.codePage = codePage;
    options.defaultCharset = m_defaultCharset;
    return options;
}

QByteArray RichEdit::saveToData(int codePage) const
{
    return DocumentText::save(*document(), saveOptions(codePage));
}

void RichEdit::reportCaret()
{
    const QTextCursor cursor = textCursor();
    const int line = cursor.blockNumber() + 1;
    const int column = cursor.positionInBlock() + 1;
    if (line == m_caretLine && column == m_caretColumn)
        return;
    m_caretLine = line;
    m_caretColumn = column;
    emit caretLineColChanged(line, column);
}

void RichEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    emit entered();
}

void RichEdit::mousePressEvent(QMouseEvent *event)
{
    QTextEdit::mousePressEvent(event);
    emit mousePressed(event->button());
}

void RichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    emit clicked();
}

void RichEdit::keyPressEvent(QKeyEvent *event)
{
    // Insert switches between inserting and overwriting, as in every Windows edit control.
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        event->accept();
        return;
    }
    if (const QString text = event->text(); !text.isEmpty() && text.front().isPrint())
        takeOwnFontForTyping();
    QTextEdit::keyPressEvent(event);
}

void RichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        takeOwnFontForTyping();
    QTextEdit::inputMethodEvent(event);
}

void RichEdit::paintEvent(QPaintEvent *event)
{
    // Fresh for every paint, so what is drawn always matches the text and the colours in view;
    // an unchanged list costs the control no repaint.
    setExtraSelections(ReadableText::overlays(*this));
    QTextEdit::paintEvent(event);
}

void RichEdit::keyReleaseEvent(QKeyEvent *event)
{
    QTextEdit::keyReleaseEvent(event);
    emit keyReleased();
}

void RichEdit::leaveEvent(QEvent *event)
{
    QTextEdit::leaveEvent(event);
    emit mouseLeft();
}

// Files dropped on the text are documents to open, not names to type: the main window takes them.
void RichEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (!FileDropFilter::localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}
