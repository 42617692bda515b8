/*
 * Checks the fixed 5040-byte settings record: where each setter writes its bytes, that readFrom
 * followed by bytes() returns exactly what was read, and that shorter input overwrites only its
 * own prefix. It also checks how the length-prefixed path slots clip text, keep leftovers and
 * bound a damaged length. Each slot is 251 bytes, one length byte plus up to 250 text bytes, with
 * ten slots to a list, numbered from 1.
 */
#include "shell/settings_record.h"

#include <QTest>

class TestSettingsRecord : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAtTheirOffsets()
    {
        TEditPropertis record;
        record.setShifrovanie(true);
        record.setOpenWinPassword(true);
        // The four values land as 32-bit little-endian words at bytes 4 to 19, height first, so -8
        // shows as f8ffffff.
        record.setGeometry(793, 1200, -8, 28);
        record.setSlot(TEditPropertis::List::ListNameFile, 1, "/a");
        record.setSlot(TEditPropertis::List::ListFavorite, 10, "/z");

        const QByteArray bytes = record.bytes();
        QCOMPARE(bytes.size(), 5040);
        // Bytes 2 and 3 carry the two flags set above, and bytes 0 and 1 stay zero.
        QCOMPARE(bytes.mid(0, 4), QByteArray::fromHex("00000101"));
        QCOMPARE(bytes.mid(4, 16), QByteArray::fromHex("19030000"
                                                       "b0040000"
                                                       "f8ffffff"
                                                       "1c000000"));
        QCOMPARE(bytes.mid(20, 3), QByteArray("\x02/a", 3));
        // The favourite list starts at 2530, right after the ten name slots of 251 bytes that
        // begin at byte 20. Slot 10 sits nine slots further on and ends exactly at 5040, the end
        // of the record.
        QCOMPARE(bytes.mid(2530 + 9 * 251, 3), QByteArray("\x02/z", 3));

        TEditPropertis back;
        back.readFrom(bytes);
        QCOMPARE(back.MHeight(), 793);
        QCOMPARE(back.MWidth(), 1200);
        QCOMPARE(back.MLeft(), -8);
        QCOMPARE(back.MTop(), 28);
        QVERIFY(back.Shifrovanie());
        QCOMPARE(back.slot(TEditPropertis::List::ListFavorite, 10), QByteArray("/z"));
    }

    // Whatever bytes no field reads go back to the store as they came.
    void unreadBytesSurvive()
    {
        QByteArray stored(5040, '\0');
        // The pattern differs from a fresh record in almost every byte, so any byte rewritten on
        // the way out would show up in the comparison.
        for (int i = 0; i < stored.size(); ++i)
            stored[i] = char(i * 7 + 3);
        TEditPropertis record;
        record.readFrom(stored);
        QCOMPARE(record.bytes(), stored);
    }

    void shortDataFillsOnlyItsBytes()
    {
        TEditPropertis record;
        record.setSlot(TEditPropertis::List::ListNameFile, 1, "/kept");
        // Twenty bytes reach only the flags and the geometry; the slot set above lies beyond them
        // and stays.
        record.readFrom(QByteArray::fromHex("0000"
                                            "00"
                                            "01"
                                            "64000000"
                                            "c8000000"
                                            "0a000000"
                                            "14000000"));
        QVERIFY(!record.Shifrovanie());
        QVERIFY(record.OpenWinPassword());
        QCOMPARE(record.MHeight(), 100);
        QCOMPARE(record.MWidth(), 200);
        QCOMPARE(record.slot(TEditPropertis::List::ListNameFile, 1), QByteArray("/kept"));
    }

    void slotsHoldAtMost250Bytes()
    {
        TEditPropertis record;
        record.setSlot(TEditPropertis::List::ListNameFile, 2, QByteArray(300, 'x'));
        QCOMPARE(record.slot(TEditPropertis::List::ListNameFile, 2), QByteArray(250, 'x'));
        // A shorter text leaves the leftovers of the longer one behind its length byte.
        record.setSlot(TEditPropertis::List::ListNameFile, 2, "ab");
        QCOMPARE(record.slot(TEditPropertis::List::ListNameFile, 2), QByteArray("ab"));
        // Slot 2 starts at 20 + 251. After its length byte and "ab", bytes 3 and 4 of the slot
        // still hold the earlier x's.
        QCOMPARE(record.bytes().mid(20 + 251 + 3, 2), QByteArray("xx"));

        record.copySlot(TEditPropertis::List::ListNameFile, 2, 3);
        QCOMPARE(record.slot(TEditPropertis::List::ListNameFile, 3), QByteArray("ab"));
        record.clearSlot(TEditPropertis::List::ListNameFile, 2);
        QVERIFY(record.slot(TEditPropertis::List::ListNameFile, 2).isEmpty());
    }

    // A damaged length byte above 250 cannot reach into the next slot.
    void damagedLengthIsBounded()
    {
        QByteArray stored(5040, 'y');
        // The length byte of name slot 1 claims 255.
        stored[20] = char(0xFF);
        TEditPropertis record;
        record.readFrom(stored);
        QCOMPARE(record.slot(TEditPropertis::List::ListNameFile, 1).size(), 250);
    }
};

QTEST_APPLESS_MAIN(TestSettingsRecord)
#include "test_settings_record.moc"
