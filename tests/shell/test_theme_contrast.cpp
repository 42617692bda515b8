#include "platform/contrast.h"
#include "shell/background_mdi_area.h"
#include "shell/indicator_edge_style.h"
#include "shell/themes.h"

#include <QApplication>
#include <QMetaEnum>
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

        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            const QColor off = palette.color(QPalette::Disabled, role);
            for (const QPalette::ColorRole behind : {QPalette::Window, QPalette::Button, QPalette::Base}) {
                const double ratio = Contrast::ratio(off, palette.color(behind));
                QVERIFY2(
                    ratio >= Contrast::Readable,
                    qPrintable(
                        QStringLiteral("%1 on %2: %3").arg(roleName(role), roleName(behind)).arg(ratio)));
            }
            // Clearly off all the same.
            QVERIFY(Contrast::ratio(off, window) <
                    Contrast::ratio(palette.color(QPalette::Active, role), window));
        }

        QVERIFY(Contrast::ratio(IndicatorEdgeStyle::edgeColour(palette), window) >= 3.0);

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
};

QTEST_MAIN(TestThemeContrast)
#include "test_theme_contrast.moc"
