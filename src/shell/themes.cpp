/*
 * Turns theme names into the whole application's look. Each theme is an INI file in the resource
 * folder that gives a Qt style key, palette colours, a dark flag and an optional style sheet;
 * names() and apply() both scan the folder again and read each file's Theme/Name. A file's palette
 * is derived from its window and button colours plus the roles it names, and disabled text is
 * tinted by Contrast::muted against the colours it is drawn on. "Windows" instead restores the
 * style and palette recorded by captureSystemLook, which must run before any theme replaces them;
 * apply records the chosen name for active().
 */
#include "shell/themes.h"

#include "platform/contrast.h"
#include "platform/image_list.h"
#include "platform/menu_item_size.h"
#include "shell/indicator_edge_style.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

namespace {

// The ":/" prefix makes this a path inside Qt's resource system, not on disk.
const QString ThemeFolder = QStringLiteral(":/quorvel/themes");

// What the system look restores. While captured is false, apply falls back to the style's standard
// palette and the "Fusion" key.
struct SystemLook
{
    QString styleKey = QStringLiteral("Fusion");
    QPalette palette;
    bool captured = false;
};

// Function-local statics: each is made on first use, and every call shares the same object.
SystemLook &systemLook()
{
    static SystemLook look;
    return look;
}

QString &activeName()
{
    static QString name;
    return name;
}

struct ThemeFile
{
    QString name;
    QString path;
};

// Each *.ini file in the folder is read in QDir's order. A file without Theme/Name yields an empty
// name, which names() leaves out.
QList<ThemeFile> themeFiles()
{
    QList<ThemeFile> files;
    for (const QString &entry : QDir(ThemeFolder).entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        const QString path = ThemeFolder + QLatin1Char('/') + entry;
        QSettings theme(path, QSettings::IniFormat);
        files.append({theme.value(QStringLiteral("Theme/Name")).toString(), path});
    }
    return files;
}

// A missing key reads as an empty string, which QColor treats as invalid, so the fallback is
// returned; any text QColor cannot parse falls back the same way.
QColor colour(const QSettings &theme, const char *role, const QColor &fallback)
{
    const QColor value(theme.value(QStringLiteral("Palette/") + QLatin1String(role)).toString());
    return value.isValid() ? value : fallback;
}

// A push button's face where its caption stands: the Fusion style lightens the button colour,
// the more the darker it is, and lightens it again down a gradient.
QColor buttonFace(const QColor &button)
{
    // Worked values: a button of grey 60 gives (180-60)/6 = 20, so lighter(120) and then
    // lighter(113). A grey of 200 gives -3, which is raised to 1, so lighter(101).
    const int grey = qGray(button.rgb());
    return button.lighter(100 + std::max(1, (180 - grey) / 6)).lighter(113);
}

// The roles a file does not name follow from those it does, as Qt derives a palette from its
// button and window colours.
QPalette paletteOf(const QSettings &theme)
{
    // If the file gives no window colour, this light grey is used; if it gives no button colour,
    // the button takes the window's colour.
    const QColor window = colour(theme, "Window", QColor(0xf0, 0xf0, 0xf0));
    const QColor button = colour(theme, "Button", window);
    // This constructor derives the other roles, such as Light, Mid, Dark and Text, from the button
    // and window colours.
    QPalette palette(button, window);
    const bool dark = theme.value(QStringLiteral("Theme/Dark")).toBool();
    const struct
    {
        QPalette::ColorRole role;
        const char *key;
    } roles[] = {
        {QPalette::WindowText, "WindowText"},           {QPalette::Base, "Base"},
        {QPalette::AlternateBase, "AlternateBase"},     {QPalette::Text, "Text"},
        {QPalette::ButtonText, "ButtonText"},           {QPalette::Highlight, "Highlight"},
        {QPalette::HighlightedText, "HighlightedText"}, {QPalette::Link, "Link"},
        {QPalette::ToolTipBase, "ToolTipBase"},         {QPalette::ToolTipText, "ToolTipText"},
    };
    // A role the file names overrides the derived one. An unnamed or unreadable role keeps the
    // derived colour, because that colour is passed in as the fallback.
    for (const auto &r : roles)
        palette.setColor(QPalette::All, r.role, colour(theme, r.key, palette.color(r.role)));
    // A factor below 100 makes darker() lighten. Visited links therefore turn lighter on dark
    // themes and darker on light ones.
    palette.setColor(QPalette::All, QPalette::LinkVisited,
                     palette.color(QPalette::Link).darker(dark ? 80 : 120));
    palette.setColor(QPalette::All, QPalette::PlaceholderText, palette.color(QPalette::Mid));
    // Disabled text must stay readable yet clearly off, on light and dark themes alike: window
    // text on the window, the panels shaded from it, fields and menus; field text on the fields;
    // captions on the buttons' faces.
    const QColor base = palette.color(QPalette::Base);
    // Disabled window text may sit on any of these: the window itself, panels shaded both ways
    // from it, fields and alternate rows.
    const QList<QColor> panels = {window, window.lighter(112), window.darker(110), base,
                                  palette.color(QPalette::AlternateBase)};
    const QList<QColor> fields = {base, palette.color(QPalette::AlternateBase), window};
    const QList<QColor> faces = {button, buttonFace(button), window};
    const struct
    {
        QPalette::ColorRole role;
        const QList<QColor> &behind;
    } disabled[] = {{QPalette::WindowText, panels}, {QPalette::Text, fields}, {QPalette::ButtonText, faces}};
    // Each disabled role is muted against every colour listed for it, not against a single
    // background.
    for (const auto &d : disabled)
        palette.setColor(QPalette::Disabled, d.role, Contrast::muted(palette.color(d.role), d.behind));
    // The empty area behind the documents.
    palette.setColor(QPalette::All, QPalette::Dark, dark ? window.darker(140) : window.darker(125));
    return palette;
}

// Icons are switched first. The palette is set after the style so that the theme's colours, not
// the ones the new style brings, stay in force.
void setLook(QStyle *style, const QPalette &palette, const QString &sheet, bool dark)
{
    setDarkIcons(dark);
    QApplication::setStyle(wrapWithMenuItemSize(new IndicatorEdgeStyle(style)));
    QApplication::setPalette(palette);
    // Passing an empty sheet removes whatever sheet the previous theme set.
    qApp->setStyleSheet(sheet);
}

} // namespace

namespace Themes {

// Only the first call records anything. A style with an empty name leaves the "Fusion" key in
// place.
void captureSystemLook()
{
    SystemLook &look = systemLook();
    if (look.captured)
        return;
    look.captured = true;
    if (const QStyle *style = QApplication::style(); style && !style->name().isEmpty())
        look.styleKey = style->name();
    look.palette = QApplication::palette();
}

QStringList names()
{
    // The system look comes first, then the file names in folder order, with empty names and
    // duplicates dropped. For example, two files both named "Luna" give one entry.
    QStringList all{SystemTheme};
    for (const ThemeFile &file : themeFiles())
        if (!file.name.isEmpty() && !all.contains(file.name))
            all.append(file.name);
    return all;
}

bool contains(const QString &name)
{
    return names().contains(name);
}

bool apply(const QString &name)
{
    // If the factory cannot create the recorded style key, this returns false before anything
    // changes.
    if (name == SystemTheme) {
        const SystemLook &look = systemLook();
        QStyle *style = QStyleFactory::create(look.styleKey);
        if (!style)
            return false;
        // The system look never uses a style sheet and always uses the light icons.
        setLook(style, look.captured ? look.palette : style->standardPalette(), QString(), false);
        activeName() = name;
        return true;
    }
    // When several files share a name, the first one found is applied.
    for (const ThemeFile &file : themeFiles()) {
        if (file.name != name)
            continue;
        const QSettings theme(file.path, QSettings::IniFormat);
        QStyle *style = QStyleFactory::create(theme.value(QStringLiteral("Theme/Style")).toString());
        // A missing or unknown style key falls back to Fusion rather than failing the switch.
        if (!style)
            style = QStyleFactory::create(QStringLiteral("Fusion"));
        setLook(style, paletteOf(theme), theme.value(QStringLiteral("StyleSheet/Sheet")).toString(),
                theme.value(QStringLiteral("Theme/Dark")).toBool());
        activeName() = name;
        return true;
    }
    return false;
}

QString active()
{
    return activeName();
}

} // namespace Themes
