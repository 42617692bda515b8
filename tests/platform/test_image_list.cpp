/*
 * Checks the program's icons after installIconTheme has run once. imageListIndices lists the
 * image-list indices in use, and imageListIcon and mapPanelIcon give each icon. Every icon must
 * draw visible pixels, both when an icon theme supplies it and when no theme can be found.
 */
#include "platform/image_list.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool drawsSomething(const QIcon &icon)
{
    // Renders at 24 pixels and converts to ARGB32, so alpha can be read the same way whatever the
    // source format.
    const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One pixel with any alpha is enough. A fully transparent image counts as drawing
            // nothing.
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

QImage picture(const QIcon &icon)
{
    return icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
}

void verifyEveryPicture()
{
    for (int index : imageListIndices()) {
        const QIcon icon = imageListIcon(index);
        // An icon fails if it is null or offers no sizes.
        QVERIFY2(!icon.isNull() && !icon.availableSizes().isEmpty(), qPrintable(QString::number(index)));
        QVERIFY2(drawsSomething(icon), qPrintable(QString::number(index)));
    }
    for (int index = 0; index < 4; ++index)
        QVERIFY2(drawsSomething(mapPanelIcon(index)), qPrintable(QString::number(index)));
    // The encryption switch must show which state it is in.
    QVERIFY(picture(imageListIcon(20)) != picture(imageListIcon(21)));
    // Each of the six pairs among the four map panel icons must render differently.
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b)
            QVERIFY(picture(mapPanelIcon(a)) != picture(mapPanelIcon(b)));
    }
}

} // namespace

class TestImageList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installIconTheme(); }

    void everyIndexInUseHasAPicture()
    {
        const QList<int> indices = imageListIndices();
        // The indices of the actions, menus, toolbar and the encryption switch's two states.
        // 17 (redo) is ours.
        const QList<int> expected{0,  4,  6,  8,  10, 12, 14, 16, 17, 20, 21, 22, 24, 28, 29, 30,
                                  31, 32, 33, 34, 35, 40, 45, 46, 47, 49, 51, 67, 69, 71, 73, 75,
                                  76, 78, 79, 81, 82, 83, 84, 85, 86, 89, 91, 95, 97, 99};
        // The comparison is exact and ordered, so adding or dropping an index means editing this
        // list.
        QCOMPARE(indices, expected);
        verifyEveryPicture();
        // Indices outside both sets give null icons.
        QVERIFY(imageListIcon(1).isNull());
        QVERIFY(mapPanelIcon(4).isNull());
    }

    void theFallbackThemeCoversEveryPicture()
    {
        const bool breezeInstalled = !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                             QStringLiteral("icons/breeze/index.theme"))
                                          .isEmpty();
        // The check needs both the Breeze theme and Qt's SVG image plugin, and skips otherwise.
        if (!breezeInstalled || !QImageReader::supportedImageFormats().contains("svg"))
            QSKIP("no Breeze icon theme installed (Debian: breeze-icon-theme, libqt6svg6)");
        // A themed icon knows its theme name; our own drawings do not.
        for (int index : imageListIndices())
            QVERIFY2(!imageListIcon(index).name().isEmpty(), qPrintable(QString::number(index)));
        for (int index = 0; index < 4; ++index)
            QVERIFY2(!mapPanelIcon(index).name().isEmpty(), qPrintable(QString::number(index)));
    }

    void withoutAnyIconThemeThePicturesAreOurOwn()
    {
        // Theme settings are global to the application, so they are saved here and put back at the
        // end.
        const QStringList paths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        const QString fallback = QIcon::fallbackThemeName();
        QTemporaryDir empty;
        // With an empty search path and theme names that exist nowhere, no themed icon can be
        // found. Index 28 then has no name, which shows the picture is one of the program's own
        // drawings.
        QIcon::setThemeSearchPaths({empty.path()});
        QIcon::setThemeName(QStringLiteral("none"));
        QIcon::setFallbackThemeName(QStringLiteral("none"));

        QVERIFY(imageListIcon(28).name().isEmpty());
        verifyEveryPicture();

        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
        QIcon::setFallbackThemeName(fallback);
    }

    void programIconIsBuiltIn()
    {
        // The built-in program icon needs SVG support to render.
        if (!QImageReader::supportedImageFormats().contains("svg"))
            QSKIP("Qt's SVG support is not installed (Debian: libqt6svg6)");
        QVERIFY(drawsSomething(programIcon()));
    }
};

QTEST_MAIN(TestImageList)
#include "test_image_list.moc"
