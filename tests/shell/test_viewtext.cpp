/*
 * Tests the main viewer window, TFmViewText, through a ShellFixture. Each slot builds a fresh
 * fixture, seeds its settings store, starts the window, and then checks the prompts, menus,
 * toolbar and what closing writes back. Answers for messages and dialogs are queued on f.prompts
 * before the action that raises them, and f.commands records the file commands the window issues.
 * Settings are read at start and written at close under QuorvelVersion, QuorvelStyle and
 * ParamData. ParamData is a fixed-size record that TEditPropertis builds and parses.
 */
#include "shell_fixture.h"

#include "dialogs/about_box.h"
#include "dialogs/list_edit_window.h"
#include "platform/menu_item_size.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QToolBar>

namespace {

// Exact text of the expected version warning. The "\r" is part of it, so a change in line breaking
// fails the comparison in damagedSettingsWarn.
const QString VersionWarning =
    QStringLiteral("Версия программы и конфигурации не совпадают.\rСтартовая конфигурация будет изменена.");
// Exact text of the prompt expected when the stored settings cannot be used as a record.
const QString DataError =
    QStringLiteral("Ошибка данных конфигурации. Данные будут сброшены и обновлены\rпри закрытии программы.");

// Builds a whole ParamData record in the same format the window reads, so tests can seed the
// store. The argument order is height, width, left, top: paramData(300, 400, 20, 30, ...) is
// expected to restore a 400x300 window at (20, 30).
QByteArray paramData(int height, int width, int left, int top, bool shifr, bool openWin)
{
    TEditPropertis record;
    record.setGeometry(height, width, left, top);
    record.setShifrovanie(shifr);
    record.setOpenWinPassword(openWin);
    return record.bytes();
}

// Turns actions into their texts, with "-" for each separator, so a menu's order, separators
// included, compares as one QStringList.
QStringList captions(const QList<QAction *> &items)
{
    QStringList texts;
    for (const QAction *action : items)
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

class TestViewText : public QObject
{
    Q_OBJECT

private slots:
    // With an empty store the window starts without a prompt, with encryption on and the default
    // theme. Closing then writes all three keys.
    void firstStartWritesAllThreeValues()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        QVERIFY(f.prompts.shown().isEmpty());
        QVERIFY(w.Shifr);
        QCOMPARE(w.actions.ActOnOffCript->text(), QStringLiteral("Отключить шифрование"));
        // The action's data mirrors the encryption state: 1 when on here, 0 when off in
        // storedStateIsRestored.
        QCOMPARE(w.actions.ActOnOffCript->data().toInt(), 1);
        QCOMPARE(w.VerDocCrp, QStringLiteral("CRPDOCv35"));
        QCOMPARE(w.VerFileCrp, QStringLiteral("CRPFLSv31"));
        QCOMPARE(w.activeThemeName(), QStringLiteral("Smokey Quartz Kamri"));
        QVERIFY(!w.MenuShowPassword->isChecked());

        // No document is open, so nothing can refuse the close and it must return true.
        QVERIFY(w.close());
        // The store is opened again after the close, so the values read are the ones the close
        // wrote.
        const auto store = f.store();
        QCOMPARE(store->value(QStringLiteral("QuorvelVersion")).toInt(), 35);
        QCOMPARE(store->value(QStringLiteral("QuorvelStyle")).toString(),
                 QStringLiteral("Smokey Quartz Kamri"));
        const QByteArray data = store->value(QStringLiteral("ParamData")).toByteArray();
        // The written record always has 5040 bytes. damagedSettingsWarn requires the same length
        // even after a damaged read.
        QCOMPARE(data.size(), 5040);
        TEditPropertis written;
        written.readFrom(data);
        QVERIFY(written.Shifrovanie());
        QCOMPARE(written.MWidth(), w.width());
        QCOMPARE(written.MHeight(), w.height());
    }

    // Consistent stored values are applied silently: geometry, both flags and the theme.
    void storedStateIsRestored()
    {
        ShellFixture f;
        {
            // The inner block ends this store handle's life before start() reads the settings.
            auto store = f.store();
            store->setValue(QStringLiteral("QuorvelVersion"), 35);
            store->setValue(QStringLiteral("QuorvelStyle"), QStringLiteral("Obsidian"));
            store->setValue(QStringLiteral("ParamData"), paramData(300, 400, 20, 30, false, true));
        }
        TFmViewText &w = f.start();
        QVERIFY(f.prompts.shown().isEmpty());
        // Width 400 and height 300 from paramData's (height, width) order give QSize(400, 300).
        QCOMPARE(w.geometry().size(), QSize(400, 300));
        QCOMPARE(w.pos(), QPoint(20, 30));
        QVERIFY(!w.Shifr);
        QCOMPARE(w.actions.ActOnOffCript->text(), QStringLiteral("Включить шифрование"));
        QCOMPARE(w.actions.ActOnOffCript->data().toInt(), 0);
        // openWin=true in the record shows up as a checked MenuShowPassword.
        QVERIFY(w.MenuShowPassword->isChecked());
        QCOMPARE(w.activeThemeName(), QStringLiteral("Obsidian"));
    }

    void damagedSettingsWarn_data()
    {
        // Version and data are QVariants, so an invalid value means the key is never written. An
        // empty warning means no prompt is expected.
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QString>("warning");
        // designedPlace says whether the stored 400x300 geometry must be ignored.
        QTest::addColumn<bool>("designedPlace");

        // An older version with an otherwise good record gives the version warning, and its
        // geometry is not used.
        QTest::newRow("version 34") << QVariant(34) << QVariant(paramData(300, 400, 20, 30, true, false))
                                    << VersionWarning << true;
        // A missing version key is treated as a data error, even with a good record.
        QTest::newRow("version missing")
            << QVariant() << QVariant(paramData(300, 400, 20, 30, true, false)) << DataError << true;
        // A version that does not convert to a number, with no record at all.
        QTest::newRow("version not a number")
            << QVariant(QStringLiteral("x35")) << QVariant() << DataError << true;
        // One byte more than the 5040-byte record is rejected.
        QTest::newRow("5041 bytes") << QVariant(35) << QVariant(QByteArray(5041, '\1')) << DataError << true;
        // A value stored as text, not as bytes, is also rejected.
        QTest::newRow("stored as text")
            << QVariant(35) << QVariant(QStringLiteral("abc")) << DataError << true;
        // A 20-byte prefix raises no prompt and still restores 400x300, so the test expects the
        // geometry to come from the first 20 bytes alone.
        QTest::newRow("20 bytes") << QVariant(35)
                                  << QVariant(paramData(300, 400, 20, 30, true, false).left(20)) << QString()
                                  << false;
    }

    void damagedSettingsWarn()
    {
        QFETCH(QVariant, version);
        QFETCH(QVariant, data);
        QFETCH(QString, warning);
        QFETCH(bool, designedPlace);

        ShellFixture f;
        {
            auto store = f.store();
            if (version.isValid())
                store->setValue(QStringLiteral("QuorvelVersion"), version);
            if (data.isValid())
                store->setValue(QStringLiteral("ParamData"), data);
        }
        // An answer is queued only when a prompt is expected. Index 0 presses the single "OK"
        // button checked below.
        if (!warning.isEmpty())
            f.prompts.answerMessage(0);
        TFmViewText &w = f.start();
        // Exactly one prompt with the exact text, or none at all.
        QCOMPARE(f.prompts.shownTexts(), warning.isEmpty() ? QStringList() : QStringList{warning});
        if (!warning.isEmpty()) {
            QCOMPARE(f.prompts.shown()[0].icon, MessageIcon::Warning);
            QCOMPARE(f.prompts.shown()[0].buttons, QStringList{QStringLiteral("OK")});
        }
        // For rejected records the window keeps its designed size, so it must not be the stored
        // 400x300.
        if (designedPlace)
            QVERIFY(w.size() != QSize(400, 300));
        else
            QCOMPARE(w.size(), QSize(400, 300));

        // Whatever was read, the close writes a whole, current record.
        QVERIFY(w.close());
        const auto store = f.store();
        // The version is rewritten as 35 whether it was 34, missing or "x35".
        QCOMPARE(store->value(QStringLiteral("QuorvelVersion")).toInt(), 35);
        QCOMPARE(store->value(QStringLiteral("ParamData")).toByteArray().size(), 5040);
    }

    // A record without a usable size or place keeps the window at its designed size.
    void unusableGeometryKeepsTheDesign_data()
    {
        // An empty QByteArray row means no ParamData key is written at all.
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("missing") << QByteArray();
        // A zero size counts as unusable.
        QTest::newRow("0x0") << paramData(0, 0, 0, 0, true, false);
        // A negative height is unusable even when the width is fine.
        QTest::newRow("negative") << paramData(-5, 300, 10, 10, true, false);
        // A good size whose position lies far from any screen is also refused.
        QTest::newRow("off every screen") << paramData(300, 400, 90000, 90000, true, false);
    }

    void unusableGeometryKeepsTheDesign()
    {
        QFETCH(QByteArray, data);
        ShellFixture f;
        // The designed size is taken from a separate window that is never started, so the test
        // needs no hard-coded numbers.
        const QSize designed = TFmViewText().size();
        {
            auto store = f.store();
            store->setValue(QStringLiteral("QuorvelVersion"), 35);
            if (!data.isEmpty())
                store->setValue(QStringLiteral("ParamData"), data);
        }
        TFmViewText &w = f.start();
        QVERIFY(f.prompts.shown().isEmpty());
        QCOMPARE(w.size(), designed);
        // The designed width is above MinimumWidth, so a window clamped to the minimum would not
        // pass as designed.
        QVERIFY(w.size().width() > TFmViewText::MinimumWidth);
    }

    // Closing rewrites only the fields the window owns. Every other byte of the stored record must
    // come back unchanged.
    void closeWritesTheRecordByteForByte()
    {
        ShellFixture f;
        QByteArray stored = paramData(300, 400, 20, 30, true, false);
        // Fills everything after the geometry with a pattern, e.g. byte 300 becomes 300 % 251 =
        // 49, so lost or shifted bytes show up.
        for (int i = 20; i < stored.size(); ++i)
            stored[i] = char(i % 251); // length bytes and leftovers alike
        {
            auto store = f.store();
            store->setValue(QStringLiteral("QuorvelVersion"), 35);
            store->setValue(QStringLiteral("ParamData"), stored);
        }
        TFmViewText &w = f.start();
        // Turns show-password on and switches encryption from on to off. These are the two flag
        // changes applied to the expected record below.
        w.MenuShowPassword->setChecked(true);
        w.actions.ActOnOffCript->trigger();
        QVERIFY(w.close());

        QByteArray expected = stored;
        // Parses the stored bytes and applies exactly the changes made through the UI. Serializing
        // the result gives the byte-exact record the close must write.
        TEditPropertis changed;
        changed.readFrom(stored);
        changed.setShifrovanie(false);
        changed.setOpenWinPassword(true);
        // The geometry is taken from the window itself, since the test does not fix its final size
        // or place.
        changed.setGeometry(w.height(), w.width(), w.x(), w.y());
        expected = changed.bytes();
        QCOMPARE(f.store()->value(QStringLiteral("ParamData")).toByteArray(), expected);
    }

    // Clearing data makes the close write none of the three keys, and it shows no prompt.
    void clearedSettingsStayGone()
    {
        ShellFixture f;
        {
            auto store = f.store();
            store->setValue(QStringLiteral("QuorvelVersion"), 35);
            store->setValue(QStringLiteral("ParamData"), paramData(300, 400, 20, 30, true, false));
            // An unrelated key that clearing must leave alone.
            store->setValue(QStringLiteral("AnsiCodePage"), 1252);
        }
        TFmViewText &w = f.start();
        w.N36ClearData->trigger();
        QVERIFY(f.prompts.shown().isEmpty());
        QVERIFY(w.close());
        const auto store = f.store();
        QVERIFY(!store->contains(QStringLiteral("QuorvelVersion")));
        QVERIFY(!store->contains(QStringLiteral("QuorvelStyle")));
        QVERIFY(!store->contains(QStringLiteral("ParamData")));
        QCOMPARE(store->value(QStringLiteral("AnsiCodePage")).toInt(), 1252);
    }

    // Typing makes the document modified, so closing asks. Answer 2 keeps it open, which refuses
    // the main close, writes no record and keeps the document.
    void refusedCloseWritesNothing()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/tmp/a.rtf"));
        ShellFixture::type(edit, QStringLiteral("text"));
        f.prompts.answerMessage(2);
        QVERIFY(!w.close());
        QVERIFY(!f.store()->contains(QStringLiteral("ParamData")));
        QCOMPARE(w.editWindowCount(), 1);
    }

    // The command-line document opens once, right after the window is first shown, whether or not
    // the window system activates it, and only the first one.
    void commandLineDocumentOpensOnceShown()
    {
        ShellFixture f;
        TFmViewText &w = f.start({QStringLiteral("/docs/one.rtfcrp"), QStringLiteral("/docs/two.rtfcrp")});
        // Events are processed before the window is shown, to prove that start() alone opens
        // nothing.
        QCoreApplication::processEvents();
        QVERIFY(f.commands.calls.isEmpty());
        // Shown without reaching a screen: nothing will ever activate it.
        w.setAttribute(Qt::WA_DontShowOnScreen);
        w.show();
        QVERIFY(f.commands.calls.isEmpty()); // not inside the show itself
        // QTRY_COMPARE spins the event loop, so the open, posted after show() returns, gets its
        // chance. Only the first command-line path is opened.
        QTRY_COMPARE(f.commands.calls, QStringList{QStringLiteral("OpenFile /docs/one.rtfcrp")});
        QVERIFY(!w.isActiveWindow());
        // Tag is 0 after the command-line document was opened and 1 in the run without one, below.
        QCOMPARE(w.Tag, 0);

        // Shown again, now on the screen and activated: nothing more opens.
        w.hide();
        w.setAttribute(Qt::WA_DontShowOnScreen, false);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The short wait gives any late activation handling time to run before the test checks
        // that nothing more opened.
        QTest::qWait(20);
        QCOMPARE(f.commands.calls, QStringList{QStringLiteral("OpenFile /docs/one.rtfcrp")});

        // A second fixture without arguments serves as the control case.
        ShellFixture without;
        TFmViewText &plain = without.start();
        plain.setAttribute(Qt::WA_DontShowOnScreen);
        plain.show();
        QTest::qWait(20);
        QVERIFY(without.commands.calls.isEmpty());
        QCOMPARE(plain.Tag, 1);
    }

    void encryptionSwitchSetsFourItemsAndTheType_data()
    {
        // For each name, the type the document gets when encryption is turned off. The extension,
        // in any case, decides between TxT and Rtf.
        QTest::addColumn<QString>("name");
        QTest::addColumn<TType_doc>("afterOff");
        QTest::newRow("txtcrp") << QStringLiteral("/d/a.TxtCrp") << TType_doc::TxT;
        QTest::newRow("txt") << QStringLiteral("/d/a.txt") << TType_doc::TxT;
        QTest::newRow("rtfcrp") << QStringLiteral("/d/a.rtfcrp") << TType_doc::Rtf;
    }

    void encryptionSwitchSetsFourItemsAndTheType()
    {
        QFETCH(QString, name);
        QFETCH(TType_doc, afterOff);
        ShellFixture f;
        TFmViewText &w = f.start();
        // Each document starts as Crp whatever its extension, so only the switch changes its type.
        TFmEditWindow *edit = f.addDocument(name, TType_doc::Crp);
        w.actions.ActOnOffCript->trigger();
        QVERIFY(!w.Shifr);
        QCOMPARE(w.actions.ActOnOffCript->text(), QStringLiteral("Включить шифрование"));
        QCOMPARE(edit->Type_Doc, afterOff);
        // Turning encryption back on returns every row's document to Crp.
        w.actions.ActOnOffCript->trigger();
        QVERIFY(w.Shifr);
        QCOMPARE(w.actions.ActOnOffCript->data().toInt(), 1);
        QCOMPARE(edit->Type_Doc, TType_doc::Crp);
    }

    void windowMenuEntries()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        const int fixed = int(w.MenuWindow->actions().size());
        // An empty name adds no entry and returns 0.
        QCOMPARE(w.AddNameWindowtoMenu(QString()), quint32(0));
        QCOMPARE(w.MenuWindow->actions().size(), fixed);

        TFmEditWindow *one = f.addDocument(QStringLiteral("/d/one.rtf"));
        // The first document adds two actions: a separator, then its own entry.
        QCOMPARE(w.MenuWindow->actions().size(), fixed + 2);
        QVERIFY(w.MenuWindow->actions()[fixed]->isSeparator());
        TFmEditWindow *two = f.addDocument(QStringLiteral("/d/two.rtf"));
        QCOMPARE(
            captions(w.MenuWindow->actions().mid(fixed)),
            (QStringList{QStringLiteral("-"), QStringLiteral("/d/one.rtf"), QStringLiteral("/d/two.rtf")}));
        // Each document's entry has its own menu handle.
        QVERIFY(one->Menu_Handle != two->Menu_Handle);

        // The active document's entry is checked, as in the platform's window menus.
        const auto checked = [&] {
            QStringList names;
            for (const QAction *entry : w.MenuWindow->actions().mid(fixed + 1))
                if (entry->isChecked())
                    names.append(entry->text());
            return names;
        };
        // The document added last is active, so only its entry is checked.
        QCOMPARE(checked(), QStringList{QStringLiteral("/d/two.rtf")});

        // The entry brings its own window to the front.
        w.MenuWindow->actions()[fixed + 1]->trigger();
        // Entry fixed + 1 is the first document's entry, so triggering it makes that document
        // active.
        QCOMPARE(w.activeEditWindow(), one);
        QCOMPARE(checked(), QStringList{QStringLiteral("/d/one.rtf")});
        // Choosing the active window's entry again keeps its mark.
        w.MenuWindow->actions()[fixed + 1]->trigger();
        QCOMPARE(checked(), QStringList{QStringLiteral("/d/one.rtf")});

        // Closing both documents leaves only the separator. The next document is added after it,
        // with no second separator.
        one->close();
        two->close();
        QCOMPARE(captions(w.MenuWindow->actions().mid(fixed)), QStringList{QStringLiteral("-")});
        f.addDocument(QStringLiteral("/d/three.rtf"));
        QCOMPARE(captions(w.MenuWindow->actions().mid(fixed)),
                 (QStringList{QStringLiteral("-"), QStringLiteral("/d/three.rtf")}));
    }

    void duplicateCountIsExact()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        f.addDocument(QStringLiteral("/d/Same.rtf"));
        f.addDocument(QStringLiteral("/d/Same.rtf"));
        // Counting is exact: two windows with the same name give 2, and a name that differs only
        // in case gives 0.
        QCOMPARE(w.ShetDublNameWinEdit(QStringLiteral("/d/Same.rtf")), 2);
        QCOMPARE(w.ShetDublNameWinEdit(QStringLiteral("/d/same.rtf")), 0);
    }

    // The middle window refuses; the loop goes on with the others.
    void closeAllGoesOnPastARefusal()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *first = f.addDocument(QStringLiteral("/d/1.rtf"));
        TFmEditWindow *middle = f.addDocument(QStringLiteral("/d/2.rtf"));
        TFmEditWindow *last = f.addDocument(QStringLiteral("/d/3.rtf"));
        for (TFmEditWindow *edit : {first, middle, last})
            ShellFixture::type(edit, QStringLiteral("x"));
        // Answers are used in the order prompts appear, and the windows are asked last-first, so
        // the first answer goes to 3.rtf.
        f.prompts.answerMessage(1); // last: "Нет"
        f.prompts.answerMessage(2); // middle: keep open
        f.prompts.answerMessage(1); // first: "Нет"
        w.actions.WindowCloseAll->trigger();
        // Closed windows are deleted later, so posted deletions are flushed before the remaining
        // list is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.editWindows(), QList<TFmEditWindow *>{middle});
        // Prompt 0 names 3.rtf and prompt 2 names 1.rtf, which confirms the last-to-first order.
        QVERIFY(f.prompts.shownTexts()[0].contains(QStringLiteral("3.rtf")));
        QVERIFY(f.prompts.shownTexts()[2].contains(QStringLiteral("1.rtf")));
    }

    void listOfOpenFilesActivatesTheChosenWindow()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *one = f.addDocument(QStringLiteral("/d/one.rtf"));
        f.addDocument(QStringLiteral("/d/two.rtf"));
        // Stands in for the user: sets SelectName on the list dialog and returns Ok, as if the
        // first file had been chosen.
        f.prompts.answerDialog([](QDialog &dialog) {
            auto &list = static_cast<TFmListEditWindow &>(dialog);
            list.SelectName = QStringLiteral("/d/one.rtf");
            return int(ModalResult::Ok);
        });
        w.MenuListOpenFiles->trigger();
        // The recorded caption identifies which dialog was shown.
        QCOMPARE(f.prompts.shown().constFirst().caption, QStringLiteral("Список открытых файлов"));
        QCOMPARE(w.activeEditWindow(), one);
    }

    void menusInTheirOrder()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // Exact menu order. Trailing spaces inside a caption are part of the expected text.
        QCOMPARE(
            captions(w.menuBar()->actions()),
            (QStringList{QStringLiteral("Файл"), QStringLiteral("Редактор"), QStringLiteral("Инструменты"),
                         QStringLiteral("Окно"), QStringLiteral("О программе")}));
        QCOMPARE(captions(w.MenuFile->actions()),
                 (QStringList{
                     QStringLiteral("Новый файл"), QStringLiteral("Открыть файл"),
                     QStringLiteral("Сохранить"), QStringLiteral("Сохранить как"), QStringLiteral("-"),
                     QStringLiteral("Последние файлы"), QStringLiteral("Избранные"), QStringLiteral("-"),
                     QStringLiteral("Печать"), QStringLiteral("Настройка страницы"), QStringLiteral("-"),
                     QStringLiteral("Отключить шифрование"), QStringLiteral("Изменить пароль шифрования    "),
                     QStringLiteral("-"), QStringLiteral("Выход")}));
        QCOMPARE(captions(w.MenuEdit->actions()),
                 (QStringList{QStringLiteral("Копировать"), QStringLiteral("Вставить"),
                              QStringLiteral("Вырезать"), QStringLiteral("Удалить"), QStringLiteral("-"),
                              QStringLiteral("Изменить шрифт"), QStringLiteral("-"), QStringLiteral("Отмена"),
                              QStringLiteral("Повторить"), QStringLiteral("Выделить все")}));
        // The delete command uses Ctrl+Del.
        QCOMPARE(w.actions.EditDelete1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Del")));
        QCOMPARE(captions(w.MenuTools->actions()),
                 (QStringList{QStringLiteral("Зашифровать файл"), QStringLiteral("Расшифровать файл"),
                              QStringLiteral("-"), QStringLiteral("Сгенерировать пароль"),
                              QStringLiteral("-"), QStringLiteral("Назначить стили для карты документа"),
                              QStringLiteral("-"), QStringLiteral("Очистить данные"), QStringLiteral("-"),
                              QStringLiteral("Создать карту документа"), QStringLiteral("-"),
                              QStringLiteral("При открытии этого файла включать карту документа"),
                              QStringLiteral("Не открывать окно ввода пароля"),
                              QStringLiteral("Изменить цветовую тему"),
                              // our own addition, after the described items
                              QStringLiteral("-"), QStringLiteral("Автосохранение")}));
        QCOMPARE(w.MenuStyles->menuAction()->data().toInt(), 11);
        QCOMPARE(captions(w.MenuMapStyles->actions()),
                 (QStringList{QStringLiteral("для Группы"), QStringLiteral("для Подгруппы"),
                              QStringLiteral("для элемента группы"), QStringLiteral("-"),
                              QStringLiteral("очистить все стили активного документа")}));
        // Only the six fixed window entries are compared, since document entries follow them.
        QCOMPARE(captions(w.MenuWindow->actions()).mid(0, 6),
                 (QStringList{QStringLiteral("Каскадом"), QStringLiteral("Горизонтально"),
                              QStringLiteral("Вертикально"), QStringLiteral("Минизировать все"),
                              QStringLiteral("-"), QStringLiteral("Закрыть все окна")}));
    }

    // The items that are drawn taller and wider, and those that keep the style's size.
    void measuredMenuItems()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // In the File menu every item except the Favorites submenu is measured.
        for (QAction *item : w.MenuFile->actions())
            QCOMPARE(isMeasuredItem(item), item != w.MenuFavorites->menuAction());
        for (QAction *item : w.MenuEdit->actions())
            QVERIFY(isMeasuredItem(item));
        const QList<QAction *> tools = w.MenuTools->actions();
        // Of the tools, the first three actions are measured and the next three are not.
        QVERIFY(isMeasuredItem(tools[0]) && isMeasuredItem(tools[1]) && isMeasuredItem(tools[2]));
        QVERIFY(!isMeasuredItem(tools[3]) && !isMeasuredItem(tools[4]) && !isMeasuredItem(tools[5]));
        QVERIFY(isMeasuredItem(w.MenuClearData->menuAction()));
        QVERIFY(isMeasuredItem(w.N36ClearData) && isMeasuredItem(w.N33ClearListLoad));
        QVERIFY(!isMeasuredItem(w.actions.ActCreateMapDoc) && !isMeasuredItem(w.MenuShowPassword));
    }

    void toolbarInItsOrder()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // Takes the first QToolBar child of the window.
        const QToolBar *bar = w.findChild<QToolBar *>();
        QStringList names;
        for (const QAction *action : bar->actions())
            if (!action->isSeparator())
                names.append(action->objectName());
        // Buttons are compared by the action's objectName, with separators left out.
        QCOMPARE(names, (QStringList{u"ActOnOffCript"_qs,
                                     u"ActCangePassword"_qs,
                                     u"ActionFavorit"_qs,
                                     u"ActNewFile"_qs,
                                     u"ActOpenFile"_qs,
                                     u"ActSaveAs"_qs,
                                     u"ActSaveFile"_qs,
                                     u"ActCreateMapDoc"_qs,
                                     u"FilePrintSetup1"_qs,
                                     u"EditCut1"_qs,
                                     u"EditCopy1"_qs,
                                     u"EditPaste1"_qs,
                                     u"EditDelete1"_qs,
                                     u"EditUndo1"_qs,
                                     u"SearchFind1"_qs,
                                     u"SearchReplace1"_qs,
                                     u"FontEdit1"_qs,
                                     u"RichEditBold1"_qs,
                                     u"RichEditItalic1"_qs,
                                     u"RichEditUnderline1"_qs,
                                     u"RichEditStrikeOut1"_qs,
                                     u"RichEditAssignStyle"_qs,
                                     u"BtnColorSelect"_qs,
                                     u"ActTxTBackGrndColor"_qs,
                                     u"RichEditBullets1"_qs,
                                     u"RichEditAlignLeft1"_qs,
                                     u"RichEditAlignCenter1"_qs,
                                     u"RichEditAlignRight1"_qs,
                                     u"WindowCascade1"_qs,
                                     u"WindowTileHorizontal1"_qs,
                                     u"WindowTileVertical1"_qs,
                                     u"WindowClose1"_qs,
                                     u"ActVisitka"_qs,
                                     u"ActExit"_qs}));
        // Every button needs an icon and an accessible name. A failure reports the action's name.
        for (const QAction *action : bar->actions()) {
            if (action->isSeparator())
                continue;
            QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
            QVERIFY2(!bar->widgetForAction(const_cast<QAction *>(action))->accessibleName().isEmpty(),
                     qPrintable(action->objectName()));
        }
        // The buttons with a hint of their own keep it whatever their actions go through.
        const QList<std::pair<QAction *, QString>> ownHints = {
            {w.actions.ActionFavorit, QStringLiteral("Добавить в избранное")},
            {w.actions.RichEditAssignStyle, QStringLiteral("Применить стиль")},
            {w.actions.WindowClose1, QStringLiteral("Закрыть окно")},
        };
        // Enabling, disabling and re-enabling each action must leave its button's own hint in
        // place, and the accessible name must equal that hint.
        for (const auto &[action, hint] : ownHints) {
            for (bool enabled : {true, false, true}) {
                action->setEnabled(enabled);
                QCOMPARE(bar->widgetForAction(action)->toolTip(), hint);
            }
            QCOMPARE(bar->widgetForAction(action)->accessibleName(), hint);
        }
        // The action's own tooltip, with its two spaces, differs from the button's hint, so the
        // button's hint does not come from the action.
        QCOMPARE(w.actions.WindowClose1->toolTip(), QStringLiteral("Закрыть  окно"));
        // The undo button also carries a hint that is not the action's text.
        QCOMPARE(bar->widgetForAction(w.actions.EditUndo1)->toolTip(), QStringLiteral("Отменить действие"));
    }

    // Every key a command shows works from the editor, also the keys of commands that only the
    // editor's context menu holds, and the usual keys for redo and for closing a window.
    void keysWorkFromTheEditor()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // The window must be shown and active for shortcuts typed in the editor to reach it.
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *rich = edit->RzRichEdit1;
        rich->setFocus();
        QTest::keyClicks(rich, QStringLiteral("word"));

        rich->selectAll();
        // Ctrl+Alt+T saves the text style of the selection and then clears the selection.
        QVERIFY(!w.hasSavedTextStyle());
        QTest::keyClick(rich, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(w.hasSavedTextStyle());
        QVERIFY(!rich->textCursor().hasSelection());

        // Undo must change the text before redo can be checked.
        QTest::keyClick(rich, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(rich->toPlainText() != QStringLiteral("word"));
        QCoreApplication::processEvents(); // the edit actions follow once the signals are through
        QVERIFY(w.actions.EditRedo1->isEnabled());
        QTest::keyClick(rich, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rich->toPlainText(), QStringLiteral("word"));
        // Redo from the menu, where the focus may be in any edit control.
        QTest::keyClick(rich, Qt::Key_Z, Qt::ControlModifier);
        // Triggering the redo action directly must have the same effect as Ctrl+Y.
        w.actions.EditRedo1->trigger();
        QCOMPARE(rich->toPlainText(), QStringLiteral("word"));

        // Ctrl+F4 is the program's "Закрыть окно", which asks before the window goes.
        f.prompts.answerMessage(1); // "Нет"
        // The spy proves that Ctrl+F4 went through WindowClose1 and not through some other close
        // path.
        QSignalSpy closeCommand(w.actions.WindowClose1, &QAction::triggered);
        QTest::keyClick(rich, Qt::Key_F4, Qt::ControlModifier);
        QCOMPARE(closeCommand.size(), 1);
        QCOMPARE(f.prompts.shown().size(), 1);
        QVERIFY(f.prompts.shownTexts()[0].contains(QStringLiteral("a.rtf")));
        // The refused save still closes the window, so deleting it brings the count to 0.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.editWindowCount(), 0);
    }

    void aboutBoxIsOneWindow()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        // Triggering the toolbar action and the menu item in turn must leave one modeless
        // TAboutBox, not two.
        w.actions.ActVisitka->trigger();
        w.MenuAbout->trigger();
        QCOMPARE(w.findChildren<TAboutBox *>().size(), 1);
        QVERIFY(w.AboutBox->isVisible());
        QVERIFY(!w.AboutBox->isModal());
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class lives in this
// .cpp.
QTEST_MAIN(TestViewText)
#include "test_viewtext.moc"
