#pragma once

#include <QList>
#include <QTextEdit>

// Text in the automatic colour is drawn in the theme's text colour, which on a dark theme is
// light and vanishes on a light background of the text's own (yellow, white). This layer draws
// such runs, on screen only, in a colour that reads on what is actually behind them; the
// document, and so its RTF, its saving and its printing, keeps the automatic colour.
namespace ReadableText {

// Display-only overlays for the runs of the lines in view whose automatic colour would not read
// on their background (their own, else the editor's). Only the visible lines are looked at, so
// the cost does not grow with the document.
QList<QTextEdit::ExtraSelection> overlays(const QTextEdit &edit);

} // namespace ReadableText
