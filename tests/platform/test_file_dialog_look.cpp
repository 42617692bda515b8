/*
 * Checks how the program's file dialogs look and how their size is remembered. Each test first
 * queues a callback, then calls a blocking DialogPrompts method. Once Qt's QFileDialog is the
 * active modal widget, the callback inspects the dialog and cancels it, so every prompt is
 * expected to return an empty result. The settings go to an ini file in a temporary directory
 * through SettingsStore's location override. init sets that override and cleanup clears it again.
 */
#include "platform/dialog_prompts.h"
#include "platform/settings_store.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// Runs `look` on Qt's dialog once it is up, then cancels it.
void whenShown(const std::function<void(QFileDialog &)> &look)
{
    // A zero-delay single shot runs only when an event loop spins, and here that loop is the
    // dialog's modal one. This is why the callback must be queued before the prompt is called.
    QTimer::singleShot(0, [look] {
        // Polls until the dialog has become the active modal widget. If it never does, the macro
        // fails and returns from the lambda before dereferencing anything.
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        look(*dialog);
        // Rejecting closes the dialog without a selection, which makes the prompt return empty.
        dialog->reject();
    });
}

} // namespace

class TestFileDialogLook : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_store.isValid());
        SettingsStore::setLocationOverride(m_store.filePath(QStringLiteral("quorvel.ini")));
        // The default locale is set to US English, while the checks below expect Russian column
        // texts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanup()
    {
        SettingsStore::setLocationOverride({});
        QLocale::setDefault(QLocale::system());
    }

    // The detailed list, its columns in Russian and wide enough for their texts.
    void openDialogShowsTheColumnsWhole()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(60, 'x'));
        file.close();
        // The type column's text depends on an installed MIME database, so that one comparison
        // runs only when the plain-text type definition can be found.
        const bool typesKnown = !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                        QStringLiteral("mime/text/plain.xml"))
                                     .isEmpty();

        QSize shownAt;
        whenShown([&](QFileDialog &dialog) {
            shownAt = dialog.size();
            QCOMPARE(dialog.viewMode(), QFileDialog::Detail);
            auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(list);
            QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Размер"));
            // The file system model fills in its rows asynchronously, so this polls until the
            // single file shows up.
            QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 1);
            const QModelIndex row = list->model()->index(0, 0, list->rootIndex());
            // The fixture holds 60 bytes, so the size column must read exactly that.
            QCOMPARE(row.siblingAtColumn(1).data().toString(), QStringLiteral("60 байт"));
            const QFontMetrics metrics(list->font());
            // Each column after the name must be at least as wide as its cell's text, measured in
            // the list's own font.
            for (int column = 1; column < 4; ++column) {
                const QString text = row.siblingAtColumn(column).data().toString();
                QVERIFY2(list->header()->sectionSize(column) >= metrics.horizontalAdvance(text),
                         qPrintable(text));
            }
            if (typesKnown)
                QCOMPARE(row.siblingAtColumn(2).data().toString(), QStringLiteral("Текстовый документ"));
        });
        DialogPrompts prompts(nullptr);
        QVERIFY(!prompts.openFileName(
            {QStringLiteral("Открыть"), {QStringLiteral("Все файлы (*)")}, 1, file.fileName()}));
        // No size has been stored yet in this settings file, so the dialog opens at the default.
        QCOMPARE(shownAt, SettingsStore::DefaultFileDialogSize);
    }

    // The size the user gives the dialog is the next one's, across runs.
    void sizeIsRemembered()
    {
        // The resize stands in for the user dragging the dialog. The size is still stored even
        // though the dialog is then cancelled.
        whenShown([](QFileDialog &dialog) { dialog.resize(700, 430); });
        DialogPrompts prompts(nullptr);
        QVERIFY(
            !prompts.saveFileName({QStringLiteral("Сохранить"), {QStringLiteral("Все файлы (*)")}, 1, {}}));
        QCOMPARE(SettingsStore::readFileDialogSize(), QSize(700, 430));

        QSize shownAt;
        whenShown([&](QFileDialog &dialog) { shownAt = dialog.size(); });
        // The next dialog, an open after a save, comes up at the stored size, so both kinds share
        // it.
        QVERIFY(!prompts.openFileName({QStringLiteral("Открыть"), {QStringLiteral("Все файлы (*)")}, 1, {}}));
        QCOMPARE(shownAt, QSize(700, 430));
    }

    void damagedSizeGivesTheDefault()
    {
        // A stored value that does not parse as a size reads back as the default.
        SettingsStore::open()->setValue(SettingsStore::Keys::FileDialogSize, QStringLiteral("huge"));
        QCOMPARE(SettingsStore::readFileDialogSize(), SettingsStore::DefaultFileDialogSize);
        // A size as small as 5 by 5 is also refused when read, and the default comes back instead.
        SettingsStore::writeFileDialogSize(QSize(5, 5));
        QCOMPARE(SettingsStore::readFileDialogSize(), SettingsStore::DefaultFileDialogSize);
    }

private:
    // One directory lives as long as the test object, so anything written to the settings file
    // carries over from one test to the next.
    QTemporaryDir m_store;
};

QTEST_MAIN(TestFileDialogLook)
#include "test_file_dialog_look.moc"
