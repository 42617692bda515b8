/*
 * Checks the Russian formatting helpers and the file-list model built on them, under an English
 * default locale, so nothing comes out Russian only because the system is. Byte counts below 1024
 * get a Russian plural ending and a non-breaking thousands separator. Larger sizes switch to
 * binary units, with one decimal and a comma, up to terabytes. Dates, times and file kinds are
 * compared with fixed strings. The model and its proxy must show the same sizes, kinds, dates and
 * column titles.
 */
#include "platform/russian_file_model.h"
#include "platform/russian_format.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestRussianFormat : public QObject
{
    Q_OBJECT

private slots:
    // An English system: whatever Qt would take from the locale comes out in English.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Puts back the system locale that initTestCase set aside.
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void byteCount_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        // The rows fix the ending by the last digits: 2, 4, 22 and 1023 take «байта», while 0, 1,
        // 5, 12, 21, 60 and 112 take «байт». So 12 and 112 are not treated like 2 and 22.
        QTest::newRow("0") << qint64(0) << "0 байт";
        QTest::newRow("1") << qint64(1) << "1 байт";
        QTest::newRow("2") << qint64(2) << "2 байта";
        QTest::newRow("4") << qint64(4) << "4 байта";
        QTest::newRow("5") << qint64(5) << "5 байт";
        QTest::newRow("12") << qint64(12) << "12 байт";
        QTest::newRow("21") << qint64(21) << "21 байт";
        QTest::newRow("22") << qint64(22) << "22 байта";
        QTest::newRow("60") << qint64(60) << "60 байт";
        QTest::newRow("112") << qint64(112) << "112 байт";
        // Four digits get a non-breaking space (U+00A0) between the thousands, so a line cannot
        // wrap inside the number.
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1\u00a0023 байта");
    }

    void byteCount()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(RussianFormat::byteCount(bytes), expected);
        // Below 1024 bytes, fileSize must give exactly the byteCount text.
        QCOMPARE(RussianFormat::fileSize(bytes), expected);
    }

    void largerSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        // From 1024 on, the size is shown in binary units with one decimal and a comma: 1536 /
        // 1024 = 1.5 gives «1,5 КБ».
        QTest::newRow("kibibyte") << qint64(1024) << "1,0 КБ";
        QTest::newRow("one and a half") << qint64(1536) << "1,5 КБ";
        QTest::newRow("megabytes") << qint64(12) * 1024 * 1024 << "12,0 МБ";
        QTest::newRow("gigabytes") << qint64(3) * 1024 * 1024 * 1024 << "3,0 ГБ";
        // 2048 GiB is 2 TiB, so the unit steps up once more.
        QTest::newRow("terabytes") << qint64(2048) * 1024 * 1024 * 1024 << "2,0 ТБ";
        // Terabytes are the largest unit: 3 × 1024⁵ bytes is 3072 TiB, printed with the grouping
        // space.
        QTest::newRow("beyond: still terabytes")
            << qint64(3) * 1024 * 1024 * 1024 * 1024 * 1024 << QStringLiteral("3\u00a0072,0 ТБ");
    }

    void largerSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(RussianFormat::fileSize(bytes), expected);
    }

    void datesAndTimes()
    {
        const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7, 5));
        QCOMPARE(RussianFormat::shortDate(moment.date()), QStringLiteral("05.03.2024"));
        QCOMPARE(RussianFormat::longTime(moment.time()), QStringLiteral("14:07:05"));
        // The list form is the short date followed by the time without seconds.
        QCOMPARE(RussianFormat::listDateTime(moment), QStringLiteral("05.03.2024 14:07"));
    }

    void kindsOfFiles()
    {
        QTemporaryDir dir;
        // A folder's kind is checked before the skip below, so it needs no MIME database.
        QCOMPARE(RussianFormat::fileKind(QFileInfo(dir.path())), QStringLiteral("Папка"));
        // The other kinds come from the shared MIME database's per-type files; where those are
        // missing, the remaining checks are skipped.
        if (QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/text/plain.xml"))
                .isEmpty())
            QSKIP("no shared MIME database with per-type files here");
        // a.txt is never created, so its kind is judged from the name alone.
        QCOMPARE(RussianFormat::fileKind(QFileInfo(dir.filePath(QStringLiteral("a.txt")))),
                 QStringLiteral("Текстовый документ"));
        QCOMPARE(RussianFormat::mimeComment(
                     QMimeDatabase().mimeTypeForName(QStringLiteral("application/octet-stream"))),
                 QStringLiteral("Неизвестно"));
    }

    // A type the database knows no Russian for keeps its own description.
    void unknownTypeKeepsItsComment()
    {
        // The name is not registered; mimeComment only has to hand back whatever comment the
        // database gives for it.
        const QMimeType type = QMimeDatabase().mimeTypeForName(QStringLiteral("application/x-quorvel-none"));
        QCOMPARE(RussianFormat::mimeComment(type), type.comment());
    }

    void fileListColumns()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("note.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(60, 'x'));
        file.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));

        RussianFileSystemModel model;
        const QModelIndex root = model.setRootPath(dir.path());
        // QFileSystemModel fills in its rows asynchronously, so the count is polled until both
        // entries show up.
        QTRY_COMPARE(model.rowCount(root), 2);
        const QModelIndex note = model.index(dir.filePath(QStringLiteral("note.txt")));
        const QModelIndex sub = model.index(dir.filePath(QStringLiteral("sub")));
        QCOMPARE(note.siblingAtColumn(1).data().toString(), QStringLiteral("60 байт"));
        // A folder has an empty size column rather than a byte count.
        QCOMPARE(sub.siblingAtColumn(1).data().toString(), QString());
        QCOMPARE(sub.siblingAtColumn(2).data().toString(), QStringLiteral("Папка"));
        // The date column must match listDateTime of the file's own modification time rather than
        // a fixed string.
        QCOMPARE(note.siblingAtColumn(3).data().toString(),
                 RussianFormat::listDateTime(QFileInfo(file).lastModified()));
        QCOMPARE(note.data().toString(), QStringLiteral("note.txt"));

        RussianFileListProxy proxy;
        proxy.setSourceModel(&model);
        // The proxy is checked through indices mapped from the source model, so it must pass the
        // same texts through.
        const QModelIndex viaProxy = proxy.mapFromSource(note);
        QCOMPARE(viaProxy.siblingAtColumn(1).data().toString(), QStringLiteral("60 байт"));
        QCOMPARE(proxy.mapFromSource(sub).siblingAtColumn(2).data().toString(), QStringLiteral("Папка"));

        const QStringList titles{QStringLiteral("Имя"), QStringLiteral("Размер"), QStringLiteral("Тип"),
                                 QStringLiteral("Дата изменения")};
        for (int column = 0; column < 4; ++column) {
            // The model and the proxy must both give the same four titles, in this order.
            QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), titles[column]);
            QCOMPARE(proxy.headerData(column, Qt::Horizontal).toString(), titles[column]);
        }
    }
};

QTEST_MAIN(TestRussianFormat)
#include "test_russian_format.moc"
