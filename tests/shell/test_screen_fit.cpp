// Every window and dialog of the program on a small screen: 1024 x 600 unless QUORVEL_TEST_SCREEN
// names another size (with QT_SCALE_FACTOR the usable area is smaller still).
#include "dialogs/about_box.h"
#include "dialogs/dialog_placement.h"
#include "dialogs/file_univer.h"
#include "dialogs/find_dialog.h"
#include "dialogs/frame_info_file.h"
#include "dialogs/gen_passwords.h"
#include "dialogs/input_password.h"
#include "dialogs/list_edit_window.h"
#include "dialogs/recovery_dialog.h"
#include "dialogs/replace_dialog.h"
#include "platform/file_dialog_look.h"
#include "platform/font_dialog.h"
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>

#include <functional>

namespace {

using WindowFactory = std::function<QWidget *(Prompts &)>;

// The frame's top left and everything a user operates lie on the usable area of the screen.
void checkOnScreen(QWidget &window)
{
    // The frame is the window's position plus frameSizeOf, so the title bar counts too; it must
    // lie within the screen's usable area. The failure message gives the frame and the size of the
    // area.
    const QRect available = window.screen()->availableGeometry();
    const QRect frame(window.pos(), frameSizeOf(window));
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())
                                                       .arg(available.width())
                                                       .arg(available.height())));
    // Only visible, enabled widgets of this window itself are checked; widgets that belong to
    // another window are skipped.
    for (QWidget *child : window.findChildren<QWidget *>()) {
        if (!child->isVisible() || !child->isEnabled() || child->window() != &window)
            continue;
        // Only buttons, combo boxes, line edits and status bars are checked: the controls a user
        // operates, plus the status bar.
        if (!qobject_cast<QAbstractButton *>(child) && !qobject_cast<QComboBox *>(child) &&
            !qobject_cast<QLineEdit *>(child) && !qobject_cast<QStatusBar *>(child))
            continue;
        const QRect onScreen(child->mapToGlobal(QPoint(0, 0)), child->size());
        // Each one must lie both on the usable screen and inside the window's own rectangle; a
        // failure names its class and accessible name.
        QVERIFY2(available.contains(onScreen) &&
                     window.rect().contains(QRect(child->mapTo(&window, QPoint()), child->size())),
                 qPrintable(QLatin1String(child->metaObject()->className()) + QLatin1Char(' ') +
                            child->accessibleName()));
    }
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    // Runs before any test function, so ScreenFit::install is in place before any window is made.
    void initTestCase() { ScreenFit::install(); }

    void fittedFrame_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");

        // A usable area of 1024 by 572 at the origin, shared by the rows that follow.
        const QRect small(0, 0, 1024, 572);
        QTest::newRow("fits: kept") << QRect(100, 50, 600, 400) << small << QRect(100, 50, 600, 400);
        QTest::newRow("fits exactly") << QRect(0, 0, 1024, 572) << small << QRect(0, 0, 1024, 572);
        // Too large both ways: the frame is cut to the area's size and placed at its top left.
        QTest::newRow("too tall: shrunk, top on screen")
            << QRect(0, 0, 1033, 748) << small << QRect(0, 0, 1024, 572);
        // The bottom at 300 + 400 = 700 is past 572, so y becomes 572 - 400 = 172.
        QTest::newRow("hangs below: moved up")
            << QRect(10, 300, 500, 400) << small << QRect(10, 172, 500, 400);
        // A top of -20 is moved to 0, so the title bar can be reached.
        QTest::newRow("title above the top: moved down")
            << QRect(120, -20, 800, 500) << small << QRect(120, 0, 800, 500);
        // The right edge at 900 + 300 = 1200 is past 1024, so x becomes 1024 - 300 = 724.
        QTest::newRow("off the right: moved left")
            << QRect(900, 0, 300, 200) << small << QRect(724, 0, 300, 200);
        // The usable area starts at y 28, so the frame is moved down to 28.
        QTest::newRow("panel on top: below it")
            << QRect(0, 0, 600, 400) << QRect(0, 28, 1280, 692) << QRect(0, 28, 600, 400);
        // The area spans x 1920 to 3200 and y 0 to 1024. The right edge at 4200 gives x = 3200 -
        // 1200 = 2000, and the bottom at 1700 gives y = 1024 - 800 = 224.
        QTest::newRow("second screen")
            << QRect(3000, 900, 1200, 800) << QRect(1920, 0, 1280, 1024) << QRect(2000, 224, 1200, 800);
        // On an 800 by 500 area, a frame larger both ways is cut to that size and placed at the
        // origin.
        QTest::newRow("scale 2: 800 x 500")
            << QRect(462, 182, 1033, 748) << QRect(0, 0, 800, 500) << QRect(0, 0, 800, 500);
    }

    void fittedFrame()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(::fittedFrame(frame, available), expected);
    }

    void dialogs_data()
    {
        QTest::addColumn<WindowFactory>("make");
        QTest::addColumn<QSize>("designed");

        // The designed size is larger than the default 1024 by 600 screen, so this row tests the
        // shrinking.
        QTest::newRow("file dialog") << WindowFactory([](Prompts &) { return new TDlgFileUniver; })
                                     << QSize(1025, 718);
        QTest::newRow("file dialog with its strip and note") << WindowFactory([](Prompts &) {
            auto *dialog = new TDlgFileUniver;
            // The top strip is shown with an information frame in it, and the right panel is shown
            // too.
            dialog->RzPanelTop->setVisible(true);
            dialog->FramInfo = new TFrameInfoFile(dialog);
            dialog->RzPanelTop->layout()->addWidget(dialog->FramInfo);
            dialog->RzPanelRight->setVisible(true);
            return dialog;
        }) << QSize(1025, 718);
        QTest::newRow("password") << WindowFactory([](Prompts &) { return new TFmInputPassword; })
                                  << QSize(728, 126);
        QTest::newRow("generator") << WindowFactory([](Prompts &prompts) {
            return new TFmGenPasswords(prompts, [] { return nullptr; });
        }) << QSize(551, 382);
        QTest::newRow("about") << WindowFactory([](Prompts &) {
            return new TAboutBox(QStringLiteral("3.5.0.0"));
        }) << QSize(419, 210);
        QTest::newRow("list") << WindowFactory([](Prompts &) {
            auto *list = new TFmListEditWindow;
            list->setNames({QStringLiteral("a.rtf"), QStringLiteral("b.txt")});
            return list;
        }) << QSize(645, 228);
        QTest::newRow("recovery") << WindowFactory([](Prompts &) {
            return new RecoveryDialog({{QStringLiteral("a.rtf"), QStringLiteral("/home/a.rtf"),
                                        QDateTime::currentDateTime(), true}});
        }) << QSize(560, 300);
        QTest::newRow("find") << WindowFactory([](Prompts &prompts) {
            return new FindDialog(prompts, [] { return nullptr; });
        }) << QSize();
        QTest::newRow("replace") << WindowFactory([](Prompts &prompts) {
            return new ReplaceDialog(prompts, [] { return nullptr; });
        }) << QSize();
        QTest::newRow("font") << WindowFactory([](Prompts &) { return new FontDialog(FontChoice{}); })
                              << QSize();
        QTest::newRow("Qt's open dialog") << WindowFactory([](Prompts &) {
            auto *dialog = new QFileDialog;
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            prepareFileDialog(*dialog);
            return dialog;
        }) << SettingsStore::DefaultFileDialogSize;
        QTest::newRow("Qt's colour dialog") << WindowFactory([](Prompts &) {
            auto *dialog = new QColorDialog;
            dialog->setOption(QColorDialog::DontUseNativeDialog);
            return dialog;
        }) << QSize();
        QTest::newRow("message box") << WindowFactory([](Prompts &) {
            return new QMessageBox(
                QMessageBox::Warning, QStringLiteral("Внимание"),
                QStringLiteral("Файл: %1 существует! Перезаписать?").arg(QString(300, u'ы')),
                QMessageBox::Yes | QMessageBox::No);
        }) << QSize();
    }

    // Shrunk to the screen only where it does not fit; the designed size is kept where it does.
    void dialogs()
    {
        QFETCH(WindowFactory, make);
        QFETCH(QSize, designed);
        QTemporaryDir store;
        // Settings are redirected into a temporary file, so any sizes the dialogs remember go to a
        // file the test discards; the override is cleared at the end.
        SettingsStore::setLocationOverride(store.filePath(QStringLiteral("quorvel.ini")));
        ScriptedPrompts prompts;
        std::unique_ptr<QWidget> window(make(prompts));
        window->show();
        // Waits until the window is exposed before its geometry is read.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        checkOnScreen(*window);
        if (designed.isValid()) {
            // The room is the usable area less the window's frame margins. A designed 1025 by 718
            // in a room of, say, 1000 by 540 must come out as 1000 by 540, while a designed 419 by
            // 210 that fits is kept as it is.
            const QSize room =
                window->screen()->availableGeometry().size().shrunkBy(frameMarginsFor(*window));
            QCOMPARE(window->size(), designed.boundedTo(room));
        }
        SettingsStore::setLocationOverride({});
    }

    // The main window at its designed place, and at a place kept from a larger screen.
    void mainWindow_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::newRow("designed") << QRect();
        // A place 1500 by 950 in size, larger than the default screen, so the window must be
        // brought back onto it.
        QTest::newRow("kept from a larger screen") << QRect(300, 200, 1500, 950);
    }

    void mainWindow()
    {
        QFETCH(QRect, stored);
        ShellFixture fixture;
        TFmViewText &window = fixture.start();
        // An invalid rectangle leaves the window at its designed place.
        if (stored.isValid())
            window.setGeometry(stored);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkOnScreen(window);
        QVERIFY(window.statusBar()->isVisible());
    }
};

// The offscreen platform takes its screen from a file of its own.
int main(int argc, char *argv[])
{
    // Takes the screen size from QUORVEL_TEST_SCREEN, written as width x height, or 1024x600 when
    // the variable is unset.
    const QByteArray size = qEnvironmentVariableIsSet("QUORVEL_TEST_SCREEN") ? qgetenv("QUORVEL_TEST_SCREEN")
                                                                             : QByteArray("1024x600");
    const QList<QByteArray> sides = size.split('x');
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    // A size that does not split into exactly two sides, or a file that cannot be written, ends
    // the run with 2 before any test.
    if (sides.size() != 2 || !file.open(QIODevice::WriteOnly))
        return 2;
    // Describes a single screen at the origin with the requested width and height, at 96 dpi and a
    // pixel ratio of 1.
    file.write("{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": " + sides[0] +
               ", \"height\": " + sides[1] + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    file.close();
    // Must be set before QApplication is constructed, because the platform is chosen then; the
    // temporary directory lives until main returns, so the file exists while the tests run.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestScreenFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screen_fit.moc"
