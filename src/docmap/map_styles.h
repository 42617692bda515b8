#pragma once

#include "document/doc_types.h"
#include "richtext/char_attributes.h"

#include <QString>

// The three text styles of the document map: recorded from a selection by example and compared
// with the format of a piece of text.
namespace MapStyles {

inline const QString Group = QStringLiteral("Group");
inline const QString PodGroup = QStringLiteral("PodGroup");
inline const QString ItemGroup = QStringLiteral("ItemGroup");
inline const QString None = QStringLiteral("None");

// The style a fresh window starts with; it matches no text, since a compared background is
// never 0.
TAttribFont emptyStyle();

// A background the control reports as 0 (none, or black) counts as white.
std::uint32_t normalisedBackground(std::uint32_t reported);

// The style recorded from text of the given format: the font name in the code page, cut to 70
// characters, and the background normalised.
TAttribFont styleOf(const ReportedCharFormat &format, int codePage);

// "Group", "PodGroup", "ItemGroup" or "None" for text of the given format. Every field must be
// equal; when several styles are, the later one wins.
QString kindOf(const TFontBookmark &styles, const ReportedCharFormat &format, int codePage);

} // namespace MapStyles
