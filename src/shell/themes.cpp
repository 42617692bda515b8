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

namespace {

const QString ThemeFolder = QStringLiteral(":/quorvel/themes");

struct SystemLook
{
    QString styleKey = QStringLiteral("Fusion");
    QPalette palette;
    bool captured = false;
};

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

QColor colour(const QSettings &theme, const char *role, const QColor &fallback)
{
    const QColor value(theme.value(QStringLiteral("Palette/") + QLatin1String(role)).toString());
    return value.isValid() ? value : fallback;
}

// The roles a file does not name follow from those it does, as Qt derives a palette from its
// button and window colours.
QPalette paletteOf(const QSettings &theme)
{
    const QColor window = colour(theme, "Window", QColor(0xf0, 0xf0, 0xf0));
    const QColor button = colour(theme, "Button", window);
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
    for (const auto &r : roles)
        palette.setColor(QPalette::All, r.role, colour(theme, r.key, palette.color(r.role)));
    palette.setColor(QPalette::All, QPalette::LinkVisited,
                     palette.color(QPalette::Link).darker(dark ? 80 : 120));
    palette.setColor(QPalette::All, QPalette::PlaceholderText, palette.color(QPalette::Mid));
    // Disabled text must stay readable yet clearly off, on light and dark themes alike: on the
    // window, the buttons, the fields and menus, and the panels shaded a little from the window.
    const QList<QColor> behind = {window,
                                  palette.color(QPalette::Button),
                                  palette.color(QPalette::Base),
                                  palette.color(QPalette::AlternateBase),
                                  window.lighter(112),
                                  window.darker(110)};
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, Contrast::muted(palette.color(role), behind));
    // The empty area behind the documents.
    palette.setColor(QPalette::All, QPalette::Dark, dark ? window.darker(140) : window.darker(125));
    return palette;
}

void setLook(QStyle *style, const QPalette &palette, const QString &sheet, bool dark)
{
    setDarkIcons(dark);
    QApplication::setStyle(wrapWithMenuItemSize(new IndicatorEdgeStyle(style)));
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

} // namespace

namespace Themes {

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
    if (name == SystemTheme) {
        const SystemLook &look = systemLook();
        QStyle *style = QStyleFactory::create(look.styleKey);
        if (!style)
            return false;
        setLook(style, look.captured ? look.palette : style->standardPalette(), QString(), false);
        activeName() = name;
        return true;
    }
    for (const ThemeFile &file : themeFiles()) {
        if (file.name != name)
            continue;
        const QSettings theme(file.path, QSettings::IniFormat);
        QStyle *style = QStyleFactory::create(theme.value(QStringLiteral("Theme/Style")).toString());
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
