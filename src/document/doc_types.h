#pragma once

#include "richtext/font_style.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

// Kind of a document; the ordinal values 0 to 5 are fixed.
enum class TType_doc : std::uint8_t
{
    Rtf,
    TxT,
    Crp,    // container of rich text
    CrpTxT, // container of plain text
    New,    // a window whose creating command has not yet set its kind
    None,   // a kind that the file does not tell
};

using TDArrayByteTmp = QByteArray;
using TDArrayWordTmp = QList<std::uint16_t>;

// One text style of the document map.
struct TAttribFont
{
    static constexpr int MaxNameLength = 70;

    QByteArray Name; // in the ANSI code page, at most MaxNameLength characters
    std::int32_t Color = 0;
    std::int32_t Charset = 0;
    std::int32_t Size = 0; // points
    std::uint8_t FS = 0;   // FontStyle bits
    std::int32_t BackColor = 0;

    friend bool operator==(const TAttribFont &, const TAttribFont &) = default;
};

// The three styles of a document: group, subgroup and group item.
struct TFontBookmark
{
    TAttribFont GrupFont;
    TAttribFont PodGrupFont;
    TAttribFont GrItemFont;

    friend bool operator==(const TFontBookmark &, const TFontBookmark &) = default;
};

// What a container's style block carries: the map styles and the two document flags. The
// editor window owns one of these for its document.
struct DocStyleState
{
    TFontBookmark FntBookMark;
    bool ShowMapDoc = false;
    TType_doc Type_Doc = TType_doc::New;

    friend bool operator==(const DocStyleState &, const DocStyleState &) = default;
};

// Password-check block.
struct TPassContrCrpFile
{
    std::uint32_t CrtContr = 0; // sum of the bytes of ArrayContr
    TDArrayByteTmp ArrayContr;
};
