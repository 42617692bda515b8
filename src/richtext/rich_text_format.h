#pragma once

#include <QTextFormat>

// How the rich-edit control's attributes travel inside a QTextDocument.
//  - Text colour: QTextCharFormat::foreground; no brush (Qt::NoBrush) is the automatic colour.
//  - Background: QTextCharFormat::background; no brush is "no background".
//  - Character set (a Windows charset number such as 204 for Cyrillic): the user property below.
namespace RichTextFormat {
inline constexpr int CharsetProperty = QTextFormat::UserProperty + 1;
} // namespace RichTextFormat
