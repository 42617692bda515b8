#include "platform/key_state.h"
#include "platform/menu_item_size.h"
#include "platform/password_prompt_watch.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace {

// Adds an item of the given kind; twins made by the same call look alike to the style.
QAction *addItem(QMenu &menu, const QString &kind)
{
    if (kind == QLatin1String("separator"))
        return menu.addSeparator();
    QAction *action = menu.addAction(QStringLiteral("Сохранить как"));
    if (kind == QLatin1String("icon")) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::red);
        action->setIcon(QIcon(pixmap));
    } else if (kind == QLatin1String("shortcut")) {
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    } else if (kind == QLatin1String("submenu")) {
        action->setMenu(new QMenu(&menu));
    }
    return action;
}

} // namespace

class TestPlatformUi : public QObject
{
    Q_OBJECT

private slots:
    void markedItemsGrowByFiveAndTwo_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("kind");
        for (const char *style : {"Fusion", "Windows"}) {
            for (const char *kind : {"text", "icon", "shortcut", "submenu", "separator"})
                QTest::addRow("%s, %s", style, kind)
                    << QString::fromLatin1(style) << QString::fromLatin1(kind);
        }
    }

    void markedItemsGrowByFiveAndTwo()
    {
        QFETCH(QString, style);
        QFETCH(QString, kind);
        MenuItemSizeStyle sizing(QStyleFactory::create(style));

        // Marked and unmarked twins in one menu, items around them so no separator collapses.
        MeasuredMenu menu;
        menu.setStyle(&sizing);
        menu.addAction(QStringLiteral("a"));
        QAction *measured = addItem(menu, kind);
        menu.addAction(QStringLiteral("b"));
        QAction *plain = addItem(menu, kind);
        menu.addAction(QStringLiteral("c"));
        setMeasuredItem(measured);
        QVERIFY(isMeasuredItem(measured));
        QVERIFY(!isMeasuredItem(plain));
        QCOMPARE(menu.actionGeometry(measured).height(), menu.actionGeometry(plain).height() + 5);

        if (kind == QLatin1String("separator"))
            return; // the column width comes from the text items
        // The column is as wide as its widest item: alone, a marked item widens it by 2.
        const auto aloneWidth = [&](bool marked) {
            MeasuredMenu single;
            single.setStyle(&sizing);
            QAction *only = addItem(single, kind);
            setMeasuredItem(only, marked);
            return single.actionGeometry(only).width();
        };
        QCOMPARE(aloneWidth(true), aloneWidth(false) + 2);
    }

    void unmarkedMenusKeepTheStylesSizes()
    {
        const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        MenuItemSizeStyle sizing(QStyleFactory::create(QStringLiteral("Fusion")));
        MeasuredMenu bare;
        MeasuredMenu wrapped;
        bare.setStyle(base.get());
        wrapped.setStyle(&sizing);
        for (QMenu *menu : {static_cast<QMenu *>(&bare), static_cast<QMenu *>(&wrapped)}) {
            addItem(*menu, QStringLiteral("text"));
            addItem(*menu, QStringLiteral("separator"));
            addItem(*menu, QStringLiteral("icon"));
        }
        QCOMPARE(wrapped.sizeHint(), bare.sizeHint());
        for (int i = 0; i < bare.actions().size(); ++i)
            QCOMPARE(wrapped.actionGeometry(wrapped.actions().at(i)),
                     bare.actionGeometry(bare.actions().at(i)));
    }

    void applicationStyleStaysWrappedAcrossStyleChanges()
    {
        auto app = qobject_cast<QApplication *>(QCoreApplication::instance());
        const auto heightsDiffer = [] {
            MeasuredMenu menu; // the application's style
            QAction *measured = menu.addAction(QStringLiteral("x"));
            QAction *plain = menu.addAction(QStringLiteral("x"));
            setMeasuredItem(measured);
            return menu.actionGeometry(measured).height() - menu.actionGeometry(plain).height();
        };

        installMenuItemSizeStyle(*app);
        const QPointer<QStyle> installed = QApplication::style();
        QVERIFY(qobject_cast<MenuItemSizeStyle *>(installed));
        installMenuItemSizeStyle(*app); // a second call must not wrap the wrapper
        QCOMPARE(QApplication::style(), installed.data());
        QCOMPARE(heightsDiffer(), 5);

        // A theme change hands over a new style; wrapping it keeps the sizes and frees the old one.
        QApplication::setStyle(wrapWithMenuItemSize(QStyleFactory::create(QStringLiteral("Windows"))));
        QVERIFY(QApplication::style() != installed);
        QVERIFY(installed.isNull());
        QCOMPARE(heightsDiffer(), 5);
        QStyle *current = QApplication::style();
        QCOMPARE(wrapWithMenuItemSize(current), current);
    }

    // A password prompt counts while it is on the screen: a marked window whatever its field
    // shows, or any window with a masked field. A window that owns a hidden one does not count.
    void passwordPromptsAreWatched()
    {
        QWidget main;
        auto *prompt = new QDialog(&main);
        new QLineEdit(prompt); // the password shown in the clear
        PasswordPromptWatch::markAsPasswordPrompt(*prompt);
        auto *question = new QDialog(&main);
        (new QLineEdit(question))->setEchoMode(QLineEdit::Password);
        auto *other = new QDialog(&main);
        new QLineEdit(other);
        main.show();

        PasswordPromptWatch watch;
        QSignalSpy changed(&watch, &PasswordPromptWatch::openChanged);
        QVERIFY(!watch.isOpen());
        other->show();
        QVERIFY(!watch.isOpen());
        prompt->show();
        QVERIFY(watch.isOpen());
        question->show();
        prompt->hide();
        QVERIFY(watch.isOpen());
        QCOMPARE(changed.count(), 1);
        delete question;
        QVERIFY(!watch.isOpen());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).toBool(), false);

        // A watch made while a prompt is open starts open.
        prompt->show();
        const PasswordPromptWatch late;
        QVERIFY(late.isOpen());
    }

    void capsLockIsOffWhereThePlatformCannotTell()
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QSKIP("on X11 the real keyboard decides");
        QVERIFY(!capsLockOn());
    }
};

QTEST_MAIN(TestPlatformUi)
#include "test_platform_ui.moc"
