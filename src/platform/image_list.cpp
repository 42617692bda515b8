/*
 * Builds the program's toolbar and panel icons from two fixed tables. Each table entry pairs an
 * index with up to three icon-theme names and a fallback. A lookup scans the table for the index
 * and takes the first theme icon whose exact name resolves to real pictures. Failing that, it uses
 * a style standard icon or pictures drawn here at five sizes. installIconTheme widens the theme
 * search paths, picks Breeze when the desktop names no theme, and records the result. setDarkIcons
 * switches between Breeze Dark and that recorded name, so it relies on installIconTheme having
 * run. Icons are built afresh on each call.
 */
#include "platform/image_list.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyle>

#include <array>
#include <utility>

namespace {

// What is drawn when no icon theme has a picture: a standard picture of the style where one
// means the same, else a small drawing of our own.
struct Fallback
{
    // Standard takes the style's icon; Glyph draws text; each other kind is a shape drawn in
    // drawFallback.
    enum Kind
    {
        Standard,
        Glyph,
        Locked,
        Unlocked,
        Lines,
        Swatch,
        Clipboard,
        Printer
    };
    Kind kind = Standard;
    // Read only when kind is Standard.
    QStyle::StandardPixmap standard = QStyle::SP_CustomBase;
    // A null-terminated UTF-16 literal, read only when kind is Glyph.
    const char16_t *glyph = nullptr;
    // An OR of GlyphStyle bits; for example, Bold | Italic is 3.
    int glyphStyle = 0;
    // Read only when kind is Lines: left, right or centred rows.
    Qt::Alignment lines = {};
};

// Bit flags, so a glyph may combine several styles.
enum GlyphStyle
{
    Plain = 0,
    Bold = 1,
    Italic = 2,
    Underline = 4,
    StrikeOut = 8
};

// Aggregate initialization fills members in declaration order; members not given keep their
// defaults.
Fallback standard(QStyle::StandardPixmap pixmap)
{
    return {Fallback::Standard, pixmap};
}

Fallback glyph(const char16_t *text, int style = Plain)
{
    return {Fallback::Glyph, QStyle::SP_CustomBase, text, style};
}

Fallback drawn(Fallback::Kind kind, Qt::Alignment lines = {})
{
    return {kind, QStyle::SP_CustomBase, nullptr, Plain, lines};
}

struct Picture
{
    int index;
    // Entries with fewer names leave the remaining pointers null, and pictureIcon stops at the
    // first null.
    std::array<const char *, 3> themeNames; // freedesktop names first, then Breeze's own
    Fallback fallback;
};

// Breeze draws the padlocks of the encryption switch as object-locked/-unlocked and the
// document ones (the file commands) as document-encrypt/-decrypt, so the two pairs differ.
const Picture imageList[] = {
    {0, {"document-new"}, standard(QStyle::SP_FileIcon)},
    {4, {"document-save"}, standard(QStyle::SP_DialogSaveButton)},
    {6, {"document-save-as"}, standard(QStyle::SP_DriveFDIcon)},
    {8, {"edit-delete"}, standard(QStyle::SP_TrashIcon)},
    {10, {"edit-cut"}, glyph(u"\u2702")},
    {12, {"edit-copy"}, glyph(u"\u2750")},
    {14, {"edit-paste"}, drawn(Fallback::Clipboard)},
    {16, {"edit-undo"}, standard(QStyle::SP_ArrowBack)},
    {17, {"edit-redo"}, standard(QStyle::SP_ArrowForward)},
    {20, {"object-locked", "lock", "document-encrypt"}, drawn(Fallback::Locked)},
    {21, {"object-unlocked", "unlock", "document-decrypt"}, drawn(Fallback::Unlocked)},
    {22, {"application-exit"}, standard(QStyle::SP_DialogCloseButton)},
    {24, {"dialog-password", "password-show-on"}, glyph(u"***", Bold)},
    {28, {"format-text-bold"}, glyph(u"B", Bold)},
    {29, {"format-text-italic"}, glyph(u"I", Italic)},
    {30, {"format-text-underline"}, glyph(u"U", Underline)},
    {31, {"format-text-strikethrough"}, glyph(u"S", StrikeOut)},
    {32, {"format-list-unordered"}, glyph(u"\u2022")},
    {33, {"format-justify-left"}, drawn(Fallback::Lines, Qt::AlignLeft)},
    {34, {"format-justify-right"}, drawn(Fallback::Lines, Qt::AlignRight)},
    {35, {"format-justify-center"}, drawn(Fallback::Lines, Qt::AlignHCenter)},
    {40, {"preferences-desktop-font"}, glyph(u"A", Bold)},
    {45, {"edit-find"}, standard(QStyle::SP_FileDialogContentsView)},
    {46, {"edit-find-replace"}, glyph(u"\u21c4", Bold)},
    {47, {"window-cascade", "window-duplicate"}, standard(QStyle::SP_TitleBarNormalButton)},
    {49, {"view-split-top-bottom"}, glyph(u"\u2630")},
    {51, {"view-split-left-right"}, glyph(u"\u2016", Bold)},
    {67, {"document-print"}, drawn(Fallback::Printer)},
    {69, {"document-open"}, standard(QStyle::SP_DialogOpenButton)},
    {71, {"draw-brush", "format-text-color"}, glyph(u"\u00b6", Bold)},
    {73, {"edit-select-all"}, glyph(u"\u25a3")},
    {75, {"document-encrypt"}, drawn(Fallback::Locked)},
    {76, {"document-decrypt"}, drawn(Fallback::Unlocked)},
    {78, {"window-minimize"}, standard(QStyle::SP_TitleBarMinButton)},
    {79, {"window-close"}, standard(QStyle::SP_TitleBarCloseButton)},
    {81, {"document-open-recent"}, standard(QStyle::SP_FileDialogDetailedView)},
    {82, {"document-page-setup", "document-properties"}, standard(QStyle::SP_FileDialogInfoView)},
    {83, {"preferences-desktop-theme", "preferences-desktop-color"}, drawn(Fallback::Swatch)},
    {84, {"edit-clear-all", "edit-clear-history", "edit-clear"}, standard(QStyle::SP_DialogResetButton)},
    {85,
     {"project-development-close-all", "view-close", "window-close"},
     standard(QStyle::SP_DialogCloseButton)},
    {86, {"password-generate", "roll"}, glyph(u"***", Bold)},
    {89, {"bookmark-new", "emblem-favorite"}, glyph(u"\u2605")},
    {91, {"format-fill-color", "color-fill"}, drawn(Fallback::Swatch)},
    {95, {"view-list-tree"}, standard(QStyle::SP_FileDialogListView)},
    {97, {"color-management", "color-picker"}, drawn(Fallback::Swatch)},
    {99, {"help-about"}, standard(QStyle::SP_MessageBoxInformation)},
};

// Looked up by mapPanelIcon only, with indices matching the panel's four buttons.
const Picture mapPanel[] = {
    {0, {"edit-find"}, standard(QStyle::SP_FileDialogContentsView)},
    {1, {"go-jump", "go-next"}, standard(QStyle::SP_ArrowForward)},
    {2, {"window-close", "dialog-close"}, standard(QStyle::SP_TitleBarCloseButton)},
    {3, {"view-refresh"}, standard(QStyle::SP_BrowserReload)},
};

// Every measure is a fraction of the box width, so the shape is the same at each size. At width 16
// the body is 9.6×7.2 at (3.2, 7.2), and the shackle runs from x 5.12 to 10.88 with its arc top at
// 1.92. An open shackle is lifted by 1.6.
void drawPadlock(QPainter &painter, const QRectF &box, bool locked, const QColor &ink)
{
    const qreal w = box.width();
    const QRectF body(box.left() + w * 0.2, box.top() + w * 0.45, w * 0.6, w * 0.45);
    QPainterPath shackle;
    const qreal left = body.left() + w * 0.12, right = body.right() - w * 0.12;
    const qreal top = box.top() + w * 0.12;
    // An open padlock's shackle is lifted and free on the right.
    const qreal lift = locked ? 0 : w * 0.1;
    shackle.moveTo(left, body.top());
    shackle.lineTo(left, top + (right - left) / 2 - lift);
    // The arc starts where the left leg ends and sweeps clockwise over the top, from the left side
    // to the right side.
    shackle.arcTo(QRectF(left, top - lift, right - left, right - left), 180, -180);
    // An open shackle's right leg stops above the body, leaving a gap.
    shackle.lineTo(right, locked ? body.top() : top + (right - left) / 2);
    // The pen is at least 1.5 pixels wide; width 16 would give 1.33.
    painter.setPen(QPen(ink, qMax<qreal>(1.5, w / 12), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shackle);
    painter.setPen(QPen(ink, qMax<qreal>(1, w / 24)));
    painter.setBrush(QColor(0xe0, 0xa5, 0x26));
    // The body is drawn after the shackle, so it covers the ends of the legs.
    painter.drawRoundedRect(body, w / 16, w / 16);
}

// Draws on a transparent square in the palette's WindowText colour as it is when the icon is made,
// so the drawing suits the colour theme of that moment. Standard draws nothing here, because
// fallbackIcon handles it before any drawing.
QPixmap drawFallback(const Fallback &fallback, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    const QRectF box(0, 0, size, size);

    switch (fallback.kind) {
    case Fallback::Standard:
        break;
    case Fallback::Glyph: {
        QFont font = QApplication::font();
        // The text is three quarters of the icon size and never below 8 pixels: 16 gives 12, and
        // 48 gives 36.
        font.setPixelSize(qMax(8, size * 3 / 4));
        font.setBold(fallback.glyphStyle & Bold);
        font.setItalic(fallback.glyphStyle & Italic);
        font.setUnderline(fallback.glyphStyle & Underline);
        font.setStrikeOut(fallback.glyphStyle & StrikeOut);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignCenter, QString::fromUtf16(fallback.glyph));
        break;
    }
    case Fallback::Locked:
    case Fallback::Unlocked:
        drawPadlock(painter, box, fallback.kind == Fallback::Locked, ink);
        break;
    case Fallback::Lines: {
        // The integer division steps the line width with size: 16 gives 1, 24 gives 2, 48 gives 4.
        painter.setPen(QPen(ink, qMax(1, size / 12), Qt::SolidLine, Qt::FlatCap));
        const qreal margin = size / 8.0;
        const qreal full = size - 2 * margin;
        // Four rows, every second one 60% long. At size 16: margin 2, full 12, rows at y 3.5, 6.5,
        // 9.5 and 12.5. A short row starts at x 2 on the left, 6.8 on the right and 4.4 when
        // centred. Right alignment is tested before centring.
        for (int row = 0; row < 4; ++row) {
            const qreal length = row % 2 ? full * 0.6 : full;
            qreal x = margin;
            if (fallback.lines & Qt::AlignRight)
                x = size - margin - length;
            else if (fallback.lines & Qt::AlignHCenter)
                x = (size - length) / 2;
            const qreal y = margin + (row + 0.5) * full / 4;
            painter.drawLine(QPointF(x, y), QPointF(x + length, y));
        }
        break;
    }
    case Fallback::Clipboard: {
        // Measures are in eighths of the icon: a board, a lighter sheet on it, and a clip across
        // the top edge.
        const qreal unit = size / 8.0;
        painter.setPen(QPen(ink, qMax<qreal>(1, unit / 2)));
        painter.setBrush(QColor(0xc8, 0x9b, 0x62));
        painter.drawRoundedRect(QRectF(unit, unit, 6 * unit, 6.6 * unit), unit / 2, unit / 2);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(2 * unit, 2 * unit, 4 * unit, 4.8 * unit));
        painter.setBrush(ink);
        painter.drawRect(QRectF(2.8 * unit, 0.5 * unit, 2.4 * unit, 1.2 * unit));
        break;
    }
    case Fallback::Printer: {
        const qreal unit = size / 8.0;
        painter.setPen(QPen(ink, qMax<qreal>(1, unit / 2)));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(2 * unit, 0.6 * unit, 4 * unit, 3 * unit)); // paper going in
        painter.setBrush(QColor(0x9a, 0xa7, 0xb4));
        painter.drawRoundedRect(QRectF(0.6 * unit, 3 * unit, 6.8 * unit, 3 * unit), unit / 2, unit / 2);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(2 * unit, 5 * unit, 4 * unit, 2.4 * unit)); // paper coming out
        break;
    }
    // A filled rounded square inset by an eighth of the icon on every side.
    case Fallback::Swatch: {
        const qreal margin = size / 8.0;
        painter.setPen(QPen(ink, 1));
        painter.setBrush(QColor(0xff, 0xd8, 0x3a));
        painter.drawRoundedRect(box.adjusted(margin, margin, -margin, -margin), margin / 2, margin / 2);
        break;
    }
    }
    return pixmap;
}

// Five pixmap sizes let QIcon pick the nearest one wherever the icon is shown.
QIcon fallbackIcon(const Fallback &fallback)
{
    if (fallback.kind == Fallback::Standard)
        return QApplication::style()->standardIcon(fallback.standard);
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48})
        icon.addPixmap(drawFallback(fallback, size));
    return icon;
}

QIcon pictureIcon(const Picture &picture)
{
    for (const char *name : picture.themeNames) {
        if (!name)
            break;
        // The theme lookup falls back to shorter names ("window-cascade" gives "window"): only
        // the picture of the very name is taken, else the next name is tried.
        const QString themeName = QLatin1String(name);
        const QIcon icon = QIcon::fromTheme(themeName);
        // The sizes check also rejects an icon for which no theme holds a picture.
        if (icon.name() == themeName && !icon.availableSizes().isEmpty())
            return icon;
    }
    return fallbackIcon(picture.fallback);
}

// A linear scan whose array length is deduced by the template. The first matching entry wins, and
// an index not in the table gives a null icon.
template <std::size_t N> QIcon findIcon(const Picture (&pictures)[N], int index)
{
    for (const Picture &picture : pictures) {
        if (picture.index == index)
            return pictureIcon(picture);
    }
    return {};
}

} // namespace

QIcon imageListIcon(int index)
{
    return findIcon(imageList, index);
}

QList<int> imageListIndices()
{
    // The result follows table order, and the tables are written in ascending index order.
    QList<int> indices;
    for (const Picture &picture : imageList)
        indices.append(picture.index);
    return indices;
}

QIcon mapPanelIcon(int index)
{
    return findIcon(mapPanel, index);
}

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/quorvel/quorvel.svg"));
}

namespace {
// Holds the theme name chosen by installIconTheme, and is empty until then; setDarkIcons returns
// early while it is empty and a light theme is asked for.
QString &desktopIconTheme()
{
    static QString name;
    return name;
}
} // namespace

void installIconTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    QStringList extra = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    // A package for a system without icon themes (Windows) can put one here.
    extra.append(QCoreApplication::applicationDirPath() + QStringLiteral("/icons"));
    // Only existing folders not already listed are added, after Qt's own paths, so those are
    // searched first.
    for (const QString &path : std::as_const(extra)) {
        if (!paths.contains(path) && QDir(path).exists())
            paths.append(path);
    }
    QIcon::setThemeSearchPaths(paths);

    const QString breeze = QStringLiteral("breeze");
    // Names missing from the desktop's theme are looked up in Breeze.
    QIcon::setFallbackThemeName(breeze);
    // With no theme of its own (or only the bare base theme) the desktop gets Breeze whole, so
    // the pictures match one another.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(breeze);
    // Recorded after any switch to Breeze, so that leaving dark mode restores exactly this theme.
    desktopIconTheme() = QIcon::themeName();
}

void setDarkIcons(bool dark)
{
    // Light pictures on a dark colour theme, whatever the desktop uses; the desktop's own
    // pictures otherwise. Icons made from the theme follow the switch when they are next drawn.
    const QString breezeDark = QStringLiteral("breeze-dark");
    // With a desktop theme named Adwaita, dark selects breeze-dark with breeze-dark as its
    // fallback, and light restores Adwaita with breeze as its fallback. Nothing changes if that
    // theme is already set.
    const QString wanted = dark ? breezeDark : desktopIconTheme();
    if (wanted.isEmpty() || QIcon::themeName() == wanted)
        return;
    QIcon::setThemeName(wanted);
    QIcon::setFallbackThemeName(dark ? breezeDark : QStringLiteral("breeze"));
}
