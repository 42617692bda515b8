#include "dialogs/about_box.h"
#include "dialogs/frame_info_file.h"
#include "dialogs/input_password.h"
#include "platform/contrast.h"
#include "shell/background_mdi_area.h"
#include "shell/indicator_edge_style.h"
#include "shell/themes.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMetaEnum>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

const QStringList DarkThemes = {
    QStringLiteral("Aqua Graphite"), QStringLiteral("Auric"),           QStringLiteral("Charcoal Dark Slate"),
    QStringLiteral("Cyan Dusk"),     QStringLiteral("Golden Graphite"), QStringLiteral("Metropolis UI Blue"),
    QStringLiteral("Obsidian"),      QStringLiteral("Onyx Blue"),       QStringLiteral("Ruby Graphite"),
};

QString roleName(QPalette::ColorRole role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(role));
}

// A widget as drawn: the strongest contrast of a pixel (the core of a letter) with the most
// common colour of its own row (the background there, which a gradient changes row by row).
double drawnContrast(QWidget &widget)
{
    const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    double best = 1;
    for (int y = 0; y < shot.height(); ++y) {
        QHash<QRgb, int> counts;
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
        QRgb background = shot.pixel(0, y);
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, Contrast::ratio(QColor(it.key()), QColor(background)));
    }
    return best;
}

} // namespace

// What every theme draws must read: disabled text, the edges of check boxes, the lettering
// behind the documents.
class TestThemeContrast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Themes::captureSystemLook(); }

    void themeReads_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        for (const QString &name : Themes::names())
            if (name != Themes::SystemTheme)
                QTest::newRow(qPrintable(name)) << name << DarkThemes.contains(name);
    }
    void themeReads()
    {
        QFETCH(QString, theme);
        QFETCH(bool, dark);
        QVERIFY(Themes::apply(theme));
        const QPalette palette = QApplication::palette();
        const QColor window = palette.color(QPalette::Window);
        QCOMPARE(Contrast::ratio(palette.color(QPalette::Text), palette.color(QPalette::Base)) >
                     Contrast::ratio(Qt::black, palette.color(QPalette::Base)),
                 dark);

        const struct
        {
            QPalette::ColorRole role;
            QList<QPalette::ColorRole> behind;
        } disabled[] = {
            {QPalette::WindowText, {QPalette::Window, QPalette::Base}},
            {QPalette::Text, {QPalette::Base, QPalette::Window}},
            {QPalette::ButtonText, {QPalette::Button, QPalette::Window}},
        };
        for (const auto &d : disabled) {
            const QColor off = palette.color(QPalette::Disabled, d.role);
            for (const QPalette::ColorRole behind : d.behind) {
                const double ratio = Contrast::ratio(off, palette.color(behind));
                QVERIFY2(
                    ratio >= Contrast::Readable,
                    qPrintable(
                        QStringLiteral("%1 on %2: %3").arg(roleName(d.role), roleName(behind)).arg(ratio)));
            }
            // Clearly off all the same.
            const QColor first = palette.color(d.behind.first());
            QVERIFY2(Contrast::ratio(off, first) <
                         Contrast::ratio(palette.color(QPalette::Active, d.role), first),
                     qPrintable(roleName(d.role)));
        }

        QVERIFY(Contrast::ratio(IndicatorEdgeStyle::edgeColour(palette), window) >= 3.0);

        // Measured as drawn, the way a user meets them.
        QPushButton button(QStringLiteral("Открыть"));
        button.setEnabled(false);
        button.resize(120, 30);
        QVERIFY2(drawnContrast(button) >= Contrast::Readable, "a disabled button");
        QMenu menu;
        menu.addAction(QStringLiteral("Сохранить как"))->setEnabled(false);
        QVERIFY2(drawnContrast(menu) >= Contrast::Readable, "a disabled menu item");

        const QColor behindDocuments = palette.color(QPalette::Dark);
        const BackgroundMdiArea::Lettering lettering = BackgroundMdiArea::letteringOn(behindDocuments);
        if (dark)
            QVERIFY(Contrast::ratio(lettering.face, behindDocuments) >= Contrast::Readable);
        else
            QCOMPARE(lettering.face, QColor(0xE6, 0xE6, 0xE6));
    }

    // The area behind the documents is made under one theme and must follow the next one's
    // palette (outside a running event loop Qt hands it over only by an explicit palette).
    void areaBehindTheDocumentsFollowsTheTheme()
    {
        QVERIFY(Themes::apply(Themes::StartTheme));
        BackgroundMdiArea area;
        const QColor before = area.background().color();
        QVERIFY(Themes::apply(QStringLiteral("Obsidian")));
        area.setPalette(QApplication::palette());
        QCOMPARE(area.background().color(), QApplication::palette().color(QPalette::Dark));
        QVERIFY(area.background().color() != before);
    }

    // The dialogs' designed text colours stay as designed where they read and are lightened
    // just enough where a dark theme would swallow them.
    void designedTextColoursRead_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("Smokey Quartz Kamri") << Themes::StartTheme << false;
        QTest::newRow("Windows") << Themes::SystemTheme << false;
        for (const QString &name : DarkThemes)
            QTest::newRow(qPrintable(name)) << name << true;
    }
    void designedTextColoursRead()
    {
        QFETCH(QString, theme);
        QFETCH(bool, dark);
        QVERIFY(Themes::apply(theme));
        // The password dialog and the about box stand on a gradient panel, the frame on the window.
        const QColor window = QApplication::palette().color(QPalette::Window);
        const QColor panel = window.lighter(112);
        static const QRegularExpression colourInSheet(QStringLiteral("#[0-9a-fA-F]{6}"));

        TFmInputPassword password;
        const QColor warning(colourInSheet.match(password.LabelMismatch->styleSheet()).captured());
        TAboutBox about(QStringLiteral("1.0"));
        const QColor title = about.RzLabel1->palette().color(QPalette::WindowText);
        TFrameInfoFile frame;
        const QColor value(colourInSheet.match(frame.RzLblNameFile->styleSheet()).captured());
        const struct
        {
            QColor shown;
            QColor designed;
            QColor behind;
        } colours[] = {{warning, QColor(0xb0, 0, 0), panel},
                       {title, QColor(0, 0, 0x84), panel},
                       {value, QColor(0x80, 0, 0), window}};
        for (const auto &c : colours) {
            QVERIFY2(Contrast::ratio(c.shown, c.behind) >= Contrast::Readable, qPrintable(c.designed.name()));
            QCOMPARE(c.shown == c.designed, !dark);
        }
    }
};

QTEST_MAIN(TestThemeContrast)
#include "test_theme_contrast.moc"
