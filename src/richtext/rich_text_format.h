#pragma once

#include <QTextFormat>

// How the rich-edit control's attributes travel inside a QTextDocument.
//  - Text colour: QTextCharFormat::foreground; no brush (Qt::NoBrush) is the automatic colour.
//  - Background: QTextCharFormat::background; no brush is "no background".
//  - Character set (a Windows charset number such as 204 for Cyrillic): the user property below.
//  - Pictures: the image resource named by the image format holds the picture's bytes exactly as
//    they were read (a JPEG stays that JPEG); only what is shown is decoded, at the size shown.
//    A kind we cannot show (metafiles, bitmaps) also keeps the control words of its \pict
//    group in the property below, so it is written back as it came.
namespace RichTextFormat {
inline constexpr int CharsetProperty = QTextFormat::UserProperty + 1;
inline constexpr int PictureHeaderProperty = QTextFormat::UserProperty + 2;
} // namespace RichTextFormat
