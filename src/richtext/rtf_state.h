#pragma once

#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>

// What the RTF reader tracks while it reads: the character and paragraph properties of a
// group, and the font and colour tables they refer to.

struct RtfCharProps
{
    int font = -1;                // font number (\fN), -1 = none
    int halfPoints = 24;          // \fsN; RTF's default is 12 points
    int foreground = 0;           // colour table index (\cfN), 0 = automatic
    int background = 0;           // colour table index (\highlightN, \cbN, \chcbpatN), 0 = none
    quint8 underline = 0;         // QTextCharFormat::UnderlineStyle
    quint8 verticalAlignment = 0; // QTextCharFormat::VerticalAlignment
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;

    friend bool operator==(const RtfCharProps &, const RtfCharProps &) = default;
};

inline size_t qHash(const RtfCharProps &p, size_t seed = 0)
{
    const int flags = p.underline | (p.verticalAlignment << 4) | (p.bold << 8) | (p.italic << 9) |
                      (p.strike << 10) | (p.hidden << 11);
    return qHashMulti(seed, p.font, p.halfPoints, p.foreground, p.background, flags);
}

struct RtfParaProps
{
    enum Alignment : quint8
    {
        Left,
        Center,
        Right,
        Justify
    };
    // Lengths in twips.
    int leftIndent = 0;
    int rightIndent = 0;
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;       // \slN: 0 = single; < 0 exact; > 0 at least, or 240ths of a line
    bool lineMultiple = false; // \slmult1
    Alignment alignment = Left;
    bool rightToLeft = false; // \rtlpar; stated or not, the paragraph gets an explicit direction
    bool inTable = false;     // not a format: decides what \par means

    friend bool operator==(const RtfParaProps &, const RtfParaProps &) = default;
};

inline size_t qHash(const RtfParaProps &p, size_t seed = 0)
{
    return qHashMulti(seed, p.leftIndent, p.rightIndent, p.firstLineIndent, p.spaceBefore, p.spaceAfter,
                      p.lineSpacing,
                      int(p.lineMultiple) | (p.alignment << 1) | (p.inTable << 4) | (p.rightToLeft << 5));
}

struct RtfFont
{
    QString family;
    int charset = -1; // -1 = the table gave none
    int codePage = 0; // \cpgN, 0 = derived from the charset
};

struct RtfColor
{
    QRgb rgb = 0;
    bool defined = false; // an entry with no \red\green\blue is "automatic"
};

using RtfFontTable = QHash<int, RtfFont>;
using RtfColorTable = QList<RtfColor>;
