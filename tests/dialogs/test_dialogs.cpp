/*
 * Tests the password-input dialog, the about box, the list of open files and the designedOrCentred
 * placement rule. It checks window sizes, accessible names, how each way of ending a dialog sets
 * its result and stored value, password masking, the about-box labels, and list selection. Modal
 * runs go through execWith, which queues the user's action so it runs inside exec()'s own event
 * loop.
 */
#include "dialogs/about_box.h"
#include "dialogs/dialog_placement.h"
#include "dialogs/input_password.h"
#include "dialogs/list_edit_window.h"
#include "platform/prompts.h"
#include "typing.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void windows_data();
    void windows();
    void placement_data();
    void placement();

    void passwordEndings_data();
    void passwordEndings();
    void passwordKeptBetweenUses();
    void passwordMaskAndReveal();
    void passwordClear();
    void passwordPlacedOnScreen();

    void aboutVersionOnEveryShow();
    void aboutLooksAndHides();
    void aboutPictureKeepsProportions();

    void listChoice_data();
    void listChoice();
    void listRows();
};

using DialogFactory = std::function<QDialog *()>;
// Registering the factory as a metatype lets it be a QTest column, so each row builds a fresh
// dialog.
Q_DECLARE_METATYPE(DialogFactory)

namespace {

// Runs `act` on the dialog once exec() has made it the active modal widget, and returns what exec()
// returned. A dialog the action fails to end is ended with -1, so the test fails instead of waiting.
int execWith(QDialog &dialog, const std::function<void(QDialog &)> &act)
{
    // A zero timeout fires only once exec() has started its loop. Using the dialog as the context
    // object drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        act(dialog);
        if (dialog.isVisible())
            dialog.done(-1);
    });
    return dialog.exec();
}

} // namespace

void TestDialogs::windows_data()
{
    QTest::addColumn<DialogFactory>("make");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");

    // Each size is checked as the current, minimum and maximum size, so the window cannot be
    // resized.
    QTest::newRow("password") << DialogFactory([] { return new TFmInputPassword; }) << "Пароль для шифрования"
                              << QSize(728, 126);
    QTest::newRow("about") << DialogFactory([] { return new TAboutBox(QStringLiteral("1.2.3.4")); })
                           << "Визитка" << QSize(419, 210);
    QTest::newRow("list") << DialogFactory([] {
        auto *list = new TFmListEditWindow;
        list->setNames({QStringLiteral("a.rtf")});
        return list;
    }) << "Список открытых файлов"
                          << QSize(645, 228);
}

// Title, fixed client size, and an accessible name on every control a user operates.
void TestDialogs::windows()
{
    QFETCH(DialogFactory, make);
    QFETCH(QString, title);
    QFETCH(QSize, size);

    // The dialog has no parent, so the unique_ptr owns it and deletes it when the row ends.
    std::unique_ptr<QDialog> dialog(make());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->size(), size);
    QCOMPARE(dialog->minimumSize(), size);
    QCOMPARE(dialog->maximumSize(), size);

    const QList<QWidget *> widgets = dialog->findChildren<QWidget *>();
    int operable = 0;
    // Only buttons, line edits and item views count as operable; labels and frames are skipped.
    for (QWidget *w : widgets) {
        if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w) &&
            !qobject_cast<QAbstractItemView *>(w))
            continue;
        ++operable;
        // The failure message is the widget's class name, since an unnamed control has nothing
        // else to show.
        QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
        // Every control stays inside the window.
        const QRect inDialog(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
        QVERIFY2(dialog->rect().contains(inDialog), qPrintable(w->accessibleName()));
    }
    // This guards against a dialog whose loop checked nothing, which would otherwise pass.
    QVERIFY(operable > 0);
}

void TestDialogs::placement_data()
{
    QTest::addColumn<QPoint>("designed");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");

    const QRect wide(0, 0, 1920, 1040);
    const QSize password(736, 160);
    // Here the owner is ignored: the designed place is kept when the whole frame fits inside the
    // available area.
    QTest::newRow("designed place fits")
        << QPoint(482, 295) << password << QRect(100, 100, 800, 600) << wide << QPoint(482, 295);
    // The edges meet exactly: 482 + 736 = 1218 and 295 + 160 = 455, and the designed place is
    // still kept.
    QTest::newRow("designed place just fits")
        << QPoint(482, 295) << password << QRect(0, 0, 10, 10) << QRect(0, 0, 1218, 455) << QPoint(482, 295);
    // 482 + 736 = 1218 overruns 1024, so the frame is centred on the owner: x = (1000 - 736) / 2 =
    // 132 and y = (700 - 160) / 2 = 270.
    QTest::newRow("too narrow: centred on owner") << QPoint(482, 295) << password << QRect(0, 0, 1000, 700)
                                                  << QRect(0, 0, 1024, 768) << QPoint(132, 270);
    // x = 2000 + (1200 - 736) / 2 = 2232 and y = 100 + (800 - 160) / 2 = 420, all within the
    // second screen's area.
    QTest::newRow("second screen: centred on owner there")
        << QPoint(482, 295) << password << QRect(2000, 100, 1200, 800) << QRect(1920, 0, 1280, 1024)
        << QPoint(2232, 420);
    // Centring gives (732, 670), but that would end at 1468 and 830, so the frame is pulled back
    // to 1024 - 736 = 288 and 768 - 160 = 608.
    QTest::newRow("owner near the right edge: kept on screen")
        << QPoint(482, 295) << password << QRect(900, 600, 400, 300) << QRect(0, 0, 1024, 768)
        << QPoint(288, 608);
    QTest::newRow("owner off the top left: kept on screen")
        << QPoint(-1, -1) << QSize(200, 100) << QRect(-300, -300, 200, 200) << QRect(0, 0, 800, 600)
        << QPoint(0, 0);
    // A frame larger than the area cannot fit either way, so its top left is placed at the area's
    // top left.
    QTest::newRow("frame bigger than the screen: top left shown")
        << QPoint(482, 295) << QSize(900, 700) << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600)
        << QPoint(0, 0);
}

void TestDialogs::placement()
{
    QFETCH(QPoint, designed);
    QFETCH(QSize, frame);
    QFETCH(QRect, owner);
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);

    QCOMPARE(designedOrCentred(designed, frame, owner, available), expected);
}

void TestDialogs::passwordEndings_data()
{
    QTest::addColumn<std::function<void(TFmInputPassword &)>>("end");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("password");

    using End = std::function<void(TFmInputPassword &)>;
    // Before each: an earlier use accepted "old", and the field now holds "new пароль".
    QTest::newRow("Ок") << End([](TFmInputPassword &d) { QTest::mouseClick(d.RzBitBtnOk, Qt::LeftButton); })
                        << int(ModalResult::Ok) << "new пароль";
    QTest::newRow("Enter") << End([](TFmInputPassword &d) {
        QTest::keyClick(d.RzMaskEditPassword, Qt::Key_Return);
    }) << int(ModalResult::Ok)
                           << "new пароль";
    QTest::newRow("Ок on an empty field") << End([](TFmInputPassword &d) {
        d.RzMaskEditPassword->clear();
        QTest::keyClick(d.RzMaskEditPassword, Qt::Key_Enter);
    }) << int(ModalResult::Ok) << "";
    QTest::newRow("Закрыть") << End([](TFmInputPassword &d) {
        QTest::mouseClick(d.RzBitBtnClose, Qt::LeftButton);
    }) << int(ModalResult::No)
                             << "";
    QTest::newRow("Esc") << End([](TFmInputPassword &d) {
        QTest::keyClick(d.RzMaskEditPassword, Qt::Key_Escape);
    }) << int(ModalResult::No)
                         << "";
    // Per the rows: OK and Enter store the field, even when it is empty; Закрыть and Esc answer No
    // and clear the value; only the close box answers Cancel and keeps "old".
    QTest::newRow("close box") << End([](TFmInputPassword &d) { d.close(); }) << int(ModalResult::Cancel)
                               << "old";
}

void TestDialogs::passwordEndings()
{
    QFETCH(std::function<void(TFmInputPassword &)>, end);
    QFETCH(int, result);
    QFETCH(QString, password);

    // One dialog serves both runs. The first run leaves MPResult at "old", so each row shows
    // whether its ending replaced, cleared or kept that value.
    TFmInputPassword dialog;
    QCOMPARE(execWith(dialog,
                      [](QDialog &d) {
                          auto &p = static_cast<TFmInputPassword &>(d);
                          typeText(p.RzMaskEditPassword, QStringLiteral("old"));
                          // The OK slot is called directly here; the rows then exercise the real
                          // clicks and keys.
                          p.RzBitBtnOkClick();
                      }),
             int(ModalResult::Ok));
    QCOMPARE(dialog.MPResult, QStringLiteral("old"));

    const int answer = execWith(dialog, [&end](QDialog &d) {
        auto &p = static_cast<TFmInputPassword &>(d);
        p.RzMaskEditPassword->setText(QStringLiteral("new пароль"));
        end(p);
    });
    QCOMPARE(answer, result);
    QCOMPARE(dialog.MPResult, password);
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::passwordKeptBetweenUses()
{
    TFmInputPassword dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // On show, focus starts in the password field, so typing needs no click first.
    QCOMPARE(QApplication::focusWidget(), dialog.RzMaskEditPassword);
    // Typing goes into the focused field.
    typeText(QApplication::focusWidget(), QStringLiteral("секрет 1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(ModalResult::Ok));
    QCOMPARE(dialog.MPResult, QStringLiteral("секрет 1"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // A second show keeps the accepted text and keeps it masked.
    QCOMPARE(dialog.RzMaskEditPassword->text(), QStringLiteral("секрет 1"));
    QCOMPARE(dialog.RzMaskEditPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(QApplication::focusWidget(), dialog.RzMaskEditPassword);
}

void TestDialogs::passwordMaskAndReveal()
{
    TFmInputPassword dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit *field = dialog.RzMaskEditPassword;
    field->setText(QStringLiteral("пароль"));
    QCOMPARE(field->displayText(), QStringLiteral("******"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field); // owned by Qt
    QVERIFY(accessible);
    QVERIFY(accessible->state().passwordEdit);

    // A real mouse click, near the left edge at mid-height, checks the box as a user would; the
    // later click() calls toggle it directly.
    QTest::mouseClick(dialog.RzCheckBoxViewPass, Qt::LeftButton, {},
                      QPoint(4, dialog.RzCheckBoxViewPass->height() / 2));
    QVERIFY(dialog.RzCheckBoxViewPass->isChecked());
    QCOMPARE(field->displayText(), QStringLiteral("пароль"));
    dialog.RzCheckBoxViewPass->click();
    QCOMPARE(field->displayText(), QStringLiteral("******"));

    // Revealed when the dialog ends: masked again and unchecked at the next show.
    dialog.RzCheckBoxViewPass->click();
    // The dialog ends while the password is revealed; the next show must mask it again and uncheck
    // the box.
    dialog.RzBitBtnOkClick();
    dialog.show();
    QVERIFY(!dialog.RzCheckBoxViewPass->isChecked());
    QCOMPARE(field->displayText(), QStringLiteral("******"));
}

void TestDialogs::passwordClear()
{
    TFmInputPassword dialog;
    dialog.MPResult = QStringLiteral("kept");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.RzMaskEditPassword->setText(QStringLiteral("abc"));
    QCOMPARE(dialog.BitBtnClearEdit->accessibleName(), QStringLiteral("Очистить"));
    QCOMPARE(dialog.BitBtnClearEdit->toolTip(), QStringLiteral("Очистить"));
    QTest::mouseClick(dialog.BitBtnClearEdit, Qt::LeftButton);
    QVERIFY(dialog.RzMaskEditPassword->text().isEmpty());
    QVERIFY(dialog.isVisible());
    // Clear empties only the field: the dialog stays open and the stored result is untouched.
    QCOMPARE(dialog.MPResult, QStringLiteral("kept"));
}

void TestDialogs::passwordPlacedOnScreen()
{
    QWidget owner;
    owner.setGeometry(QRect(QPoint(40, 30), QSize(500, 400)));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    TFmInputPassword dialog(&owner);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect available = owner.screen()->availableGeometry();
    // The real dialog's frame must land where designedOrCentred computes from the designed
    // position, the owner's frame and the owner screen's available area.
    QCOMPARE(dialog.frameGeometry().topLeft(),
             designedOrCentred(TFmInputPassword::DesignedPosition, dialog.frameGeometry().size(),
                               owner.frameGeometry(), available));
    // The frame is either wholly on screen or wider than the screen, where placement shows its top
    // left.
    QVERIFY(available.contains(dialog.frameGeometry()) || dialog.frameGeometry().width() > available.width());
}

void TestDialogs::aboutVersionOnEveryShow()
{
    TAboutBox box(QStringLiteral("3.5.0.0"));
    // Before the first show the label holds its initial text. Each show writes the current
    // version, so setVersion takes effect at the next show.
    QCOMPARE(box.RzLabelVer->text(), QStringLiteral("ver 1.0.0.0"));
    box.show();
    QCOMPARE(box.RzLabelVer->text(), QStringLiteral("ver nc 3.5.0.0"));
    box.hide();
    box.setVersion(QStringLiteral("3.5.12.7"));
    box.show();
    QCOMPARE(box.RzLabelVer->text(), QStringLiteral("ver nc 3.5.12.7"));
}

void TestDialogs::aboutLooksAndHides()
{
    QWidget owner;
    owner.show();
    TAboutBox box(QStringLiteral("1.0.0.0"), &owner);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The about box is not modal, so no modal widget is active while it shows.
    QVERIFY(!box.isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QCOMPARE(box.RzLabel1->text(), QStringLiteral("Редактор +\nшифрование"));
    QCOMPARE(box.RzLabel1->font().pixelSize(), 28);
    QVERIFY(box.RzLabel1->font().bold());
    QCOMPARE(box.RzLabel1->palette().color(box.RzLabel1->foregroundRole()), QColor(0x00, 0x00, 0x84));
    QCOMPARE(box.RzLabelVer->font().pixelSize(), 15);
    QCOMPARE(box.RzBitBtn1->text(), QStringLiteral("Ок"));
    QVERIFY(box.RzBitBtn1->font().bold());
    QVERIFY(box.RzBitBtn1->isDefault());

    const QRect screen = box.screen()->availableGeometry();
    const QPoint offset = box.frameGeometry().center() - screen.center();
    // A tolerance of one pixel allows for halving odd sizes.
    QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1, "centred on the screen");

    // Return triggers the default OK button, which hides the box but leaves its owner shown.
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QVERIFY(owner.isVisible());
}

void TestDialogs::aboutPictureKeepsProportions()
{
    QPixmap wide(400, 200);
    wide.fill(Qt::darkGreen);
    // The box takes its picture from the application icon, so the wide icon is set before
    // construction. It is reset after show so later tests start from an empty icon.
    QApplication::setWindowIcon(QIcon(wide));
    TAboutBox box(QStringLiteral("1.0.0.0"));
    box.show();
    QApplication::setWindowIcon(QIcon());
    // The 2:1 picture is scaled to the label's width, 166, giving a height of 166 x 200 / 400 = 83
    // within the label's 156.
    QCOMPARE(box.ProgramIcon->size(), QSize(166, 156));
    QCOMPARE(box.ProgramIcon->pixmap().size(), QSize(166, 83));
}

void TestDialogs::listChoice_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("row"); // clicked before the action; -1: as the dialog shows it
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("selectName");

    const QStringList names{QStringLiteral("/home/u/a.rtfcrp"), QStringLiteral("Без имени~1"),
                            QStringLiteral("/home/u/c.txt  -n1")};
    QTest::newRow("first entry as shown") << names << -1 << "Выбрать" << int(ModalResult::Ok) << names[0];
    QTest::newRow("another entry") << names << 2 << "Выбрать" << int(ModalResult::Ok) << names[2];
    QTest::newRow("Enter") << names << 1 << "Enter" << int(ModalResult::Ok) << names[1];
    QTest::newRow("double click") << names << 2 << "double click" << int(ModalResult::Ok) << names[2];
    // With no rows, Выбрать still answers Ok but leaves SelectName at its earlier value.
    QTest::newRow("empty list") << QStringList() << -1 << "Выбрать" << int(ModalResult::Ok) << "earlier";
    QTest::newRow("Закрыть") << names << 1 << "Закрыть" << int(ModalResult::Cancel) << "earlier";
    QTest::newRow("Esc") << names << 1 << "Esc" << int(ModalResult::Cancel) << "earlier";
}

void TestDialogs::listChoice()
{
    QFETCH(QStringList, names);
    QFETCH(int, row);
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(QString, selectName);

    TFmListEditWindow dialog;
    dialog.SelectName = QStringLiteral("earlier");
    dialog.setNames(names);
    QSignalSpy finished(&dialog, &QDialog::finished);
    const int answer = execWith(dialog, [&](QDialog &) {
        QListWidget *list = dialog.RzListBoxName;
        // Each show makes the first row current, or none when the list is empty.
        QCOMPARE(list->currentRow(), names.isEmpty() ? -1 : 0);
        // The row centre is computed once, so the single click and the double-click branch hit the
        // same row.
        const QPoint rowCentre = row >= 0 ? list->visualItemRect(list->item(row)).center() : QPoint();
        if (row >= 0)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre);
        if (action == QStringLiteral("Выбрать"))
            QTest::mouseClick(dialog.selectButton(), Qt::LeftButton);
        else if (action == QStringLiteral("Закрыть"))
            QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        else if (action == QStringLiteral("Enter"))
            QTest::keyClick(list, Qt::Key_Return);
        else if (action == QStringLiteral("Esc"))
            QTest::keyClick(list, Qt::Key_Escape);
        else
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre);
    });
    QCOMPARE(answer, result);
    QCOMPARE(dialog.SelectName, selectName);
    // finished is emitted exactly once, whichever way the dialog ends.
    QCOMPARE(finished.size(), 1);
}

void TestDialogs::listRows()
{
    TFmListEditWindow dialog;
    dialog.setNames({QStringLiteral("short"), QStringLiteral("/a/very/long/path/").repeated(12)});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListWidget *list = dialog.RzListBoxName;
    QCOMPARE(list->font().pixelSize(), 16);
    // With a 16-pixel font each row is 19 pixels tall and the second starts at 19, so rows have no
    // gap between them.
    QCOMPARE(list->visualItemRect(list->item(0)).height(), 19);
    QCOMPARE(list->visualItemRect(list->item(1)).top(), 19);
    QCOMPARE(list->frameWidth(), 0);
    // A name wider than the list can be scrolled to.
    QVERIFY(list->horizontalScrollBar()->isVisible());
    QVERIFY(list->horizontalScrollBar()->maximum() > 0);

    // Re-filling replaces the entries; the next show selects the new first one.
    dialog.hide();
    // The names are replaced while the dialog is hidden, and row 1 is made current. The next show
    // must still select row 0 of the new entries.
    dialog.setNames({QStringLiteral("x"), QStringLiteral("y")});
    list->setCurrentRow(1);
    dialog.show();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), 0);
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
