/*
 * Builds screen-only overlays for text in the automatic colour that would not read on what lies
 * behind it. The walk starts at the block at the viewport's top-left and stops at the first block
 * whose top lies below the view. Each automatic-colour run gets the colour Contrast::readableOn
 * picks against its own background, or the editor's. Adjacent runs that need the same colours over
 * the same background are gathered into one pending selection, which flush appends to the result.
 */
#include "editor/readable_text.h"

#include "platform/contrast.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace ReadableText {

QList<QTextEdit::ExtraSelection> overlays(const QTextEdit &edit)
{
    QList<QTextEdit::ExtraSelection> result;
    QTextDocument *document = edit.document();
    const QAbstractTextDocumentLayout *layout = document->documentLayout();
    // The colours the editor paints with: its automatic text colour and its background.
    const QColor automatic = edit.palette().color(QPalette::Text);
    const QColor editor = edit.palette().color(QPalette::Base);
    // The bottom of the view in document coordinates: scroll offset plus viewport height.
    const qreal bottom = edit.verticalScrollBar()->value() + edit.viewport()->height();

    QTextCursor pending;
    QTextCharFormat pendingFormat;
    const auto flush = [&] {
        if (!pending.isNull())
            result.append({pending, pendingFormat});
        pending = QTextCursor();
    };
    // Hidden blocks are skipped without ending the walk.
    for (QTextBlock block = edit.cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        if (!block.isVisible())
            continue;
        if (layout->blockBoundingRect(block).top() > bottom)
            break;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Pictures and runs with a colour of their own are left as they are; only
            // automatic-colour text is judged.
            if (format.isImageFormat() || format.foreground().style() != Qt::NoBrush)
                continue;
            const bool own = format.background().style() != Qt::NoBrush;
            const QColor behind = own ? format.background().color() : editor;
            const QColor shown = Contrast::readableOn(behind, automatic);
            // When the contrast check keeps the automatic colour, the run reads already and gets
            // no overlay.
            if (shown == automatic)
                continue;
            const int end = fragment.position() + fragment.length();
            // Neighbouring runs that are drawn alike share one overlay.
            if (!pending.isNull() && pending.selectionEnd() == fragment.position() &&
                pendingFormat.foreground().color() == shown && pendingFormat.background().color() == behind) {
                // For example, runs at 10–15 and 15–20 with equal colours become one overlay over
                // 10–20.
                pending.setPosition(end, QTextCursor::KeepAnchor);
                continue;
            }
            flush();
            pending = QTextCursor(document);
            pending.setPosition(fragment.position());
            pending.setPosition(end, QTextCursor::KeepAnchor);
            pendingFormat = QTextCharFormat();
            pendingFormat.setForeground(shown);
            // The background is painted again under the overlay, so no trace of the glyphs
            // drawn first in the unreadable colour stays around the letters.
            pendingFormat.setBackground(behind);
        }
    }
    // The last gathered run is still pending when the walk ends.
    flush();
    return result;
}

} // namespace ReadableText
