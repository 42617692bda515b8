// The pieces of the autosave that work without the desktop: the record and its encrypted file,
// taking a document's bytes a few paragraphs at a time, and the folder that keeps the files of
// running programs apart from those a crash left behind.

#include "age/age_file.h"
#include "age/age_keys.h"
#include "document/document_text.h"
#include "document/incremental_save.h"
#include "recovery/document_snapshot.h"
#include "recovery/recovery_file.h"
#include "recovery/recovery_folder.h"
#include "recovery/recovery_record.h"
#include "richtext/rtf_writer.h"
#include "support/rich_test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// main checks for this argument with exactly three arguments after the program name and then runs
// crashInSession in place of the tests; crashedSession starts the test program itself with it.
const QString CrashArgument = QStringLiteral("--crash-in");

// ---- records ------------------------------------------------------------------------------

QString hex(const QByteArray &bytes)
{
    // Hex text keeps bytes that are not valid text, such as the Cyrillic byte in a font name,
    // readable in a failed comparison.
    return QString::fromLatin1(bytes.toHex());
}

// Field by field, so that a failed comparison names the field.
QStringList describe(const RecoveryRecord &r)
{
    QStringList lines{
        QStringLiteral("fileName ") + r.fileName,
        QStringLiteral("title ") + r.title,
        QStringLiteral("type %1").arg(int(r.type)),
        QStringLiteral("version %1").arg(r.version),
    };
    const TFontBookmark &fonts = r.style.FntBookMark;
    // One line per font, in a fixed order, so a value that lands in the wrong font shows up in the
    // line of that font.
    for (const TAttribFont *font : {&fonts.GrupFont, &fonts.PodGrupFont, &fonts.GrItemFont})
        lines << QStringLiteral("font %1 color %2 charset %3 size %4 style %5 back %6")
                     .arg(hex(font->Name))
                     .arg(font->Color)
                     .arg(font->Charset)
                     .arg(font->Size)
                     .arg(font->FS)
                     .arg(font->BackColor);
    // The offset is printed only for a valid date and is 0 otherwise, so a default record with no
    // date still gives a stable line.
    lines << QStringLiteral("showMap %1 styleType %2").arg(r.style.ShowMapDoc).arg(int(r.style.Type_Doc))
          << QStringLiteral("plainText %1 encoding %2").arg(r.plainText).arg(int(r.encoding))
          << QStringLiteral("ageDocument %1 untitled %2").arg(r.ageDocument).arg(r.untitledNumber)
          << QStringLiteral("password ") + hex(r.password.toUtf8())
          << QStringLiteral("savedAt %1 valid %2 offset %3")
                 .arg(r.savedAt.toString(Qt::ISODateWithMs))
                 .arg(r.savedAt.isValid())
                 .arg(r.savedAt.isValid() ? r.savedAt.offsetFromUtc() : 0)
          << QStringLiteral("content ") + hex(r.content);
    return lines;
}

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // The length 6 is given because the literal holds NUL bytes and would otherwise end at the
    // first of them; with the 256 single bytes the result is 262 bytes long.
    return bytes + QByteArray("\0\0\r\n\xff\xfe", 6);
}

// Every field away from its default, each font different, so that a field written twice or
// read into its neighbour shows.
RecoveryRecord fullRecord()
{
    RecoveryRecord r;
    // Non-ASCII paths and titles check that strings keep their UTF-16 content through the record.
    r.fileName = QStringLiteral("/home/user/Документы/отчёт.rtfcrp");
    r.title = QStringLiteral("Quorvel - отчёт.rtfcrp");
    r.type = TType_doc::Crp;
    r.version = 0xBEEF;
    // Fields include a negative back colour (-1) and the largest positive int, so sign handling
    // and the width of each field are covered.
    r.style.FntBookMark.GrupFont = {QByteArray("Arial \xc3\xe8"), 0x00112233, 204, 16, 0x05, 0x00FFEEDD};
    r.style.FntBookMark.PodGrupFont = {QByteArray("Tahoma"), 0x000000FF, 0, 12, 0x02, -1};
    r.style.FntBookMark.GrItemFont = {QByteArray("Courier New"), 0x00FF0000, 2, 9, 0x0F, 0x7FFFFFFF};
    r.style.ShowMapDoc = true;
    r.style.Type_Doc = TType_doc::CrpTxT;
    r.plainText = true;
    r.encoding = TextEncoding::Utf16BeBom;
    r.ageDocument = true;
    // A negative untitled number checks that this field keeps its sign.
    r.untitledNumber = -7;
    r.password = QStringLiteral("Пароль 密码 \U0001F511 ÿ");
    // Milliseconds and a three-hour offset from UTC must both survive, and describe prints both of
    // them.
    r.savedAt = QDateTime(QDate(2026, 12, 13), QTime(8, 12, 45, 123), QTimeZone(3 * 3600));
    r.content = allByteValues();
    return r;
}

RecoveryRecord untitledRecord()
{
    // A record close to the defaults, used as the base whose single fields withFieldByte changes.
    RecoveryRecord r;
    r.fileName = QStringLiteral("Без имени~3");
    r.title = QStringLiteral("Без имени~3");
    r.type = TType_doc::New;
    r.encoding = TextEncoding::Utf8NoBom;
    r.untitledNumber = 3;
    r.savedAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    r.content = QByteArrayLiteral("{\\rtf1 x}");
    return r;
}

// Where two encodings first differ: the place of the one field they differ in.
qsizetype firstDifference(const QByteArray &a, const QByteArray &b)
{
    // If one encoding is a prefix of the other, the result is the length of the shorter one, which
    // withFieldByte takes to mean that no byte moved.
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// A record with one byte field set to a value out of its range; the field is found by
// changing it in the record and seeing which byte moves.
QByteArray withFieldByte(const std::function<void(RecoveryRecord &)> &change, char value)
{
    // Only one field is changed, so the encodings match up to that field's byte. This holds only
    // if the fields before it encode the same way and the field takes a single byte.
    RecoveryRecord changed = untitledRecord();
    change(changed);
    QByteArray bytes = encodeRecoveryRecord(untitledRecord());
    // For example, if the type is the fourth field after a 20-byte prefix and encodes as one byte,
    // at is that byte's index whatever the value of New and Rtf.
    const qsizetype at = firstDifference(bytes, encodeRecoveryRecord(changed));
    // When the change moves no byte, the result is empty rather than a record with a byte written
    // at a guessed place.
    if (at >= bytes.size())
        return {};
    bytes[at] = value;
    return bytes;
}

// ---- documents ----------------------------------------------------------------------------

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, and callers check for that emptiness.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when every byte was written, so a short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray fixture(const char *name)
{
    // Adjacent string literals join at compile time into the fixtures' folder. A missing fixture
    // comes back empty, and incrementalSave refuses an empty source first thing.
    return readFile(QStringLiteral(QUORVEL_TEST_DATA "/rtf/") + QLatin1String(name));
}

// Text that the code page 1251 partly lacks, with empty paragraphs at both ends and between.
const QString PlainSample = QStringLiteral("\nПервая строка\nsecond line\n\n中文 and \U0001F600\n\tTab é\n");

// Paragraphs in a few repeating shapes: runs of several formats, colours and backgrounds, list
// items, a picture, and paragraphs that repeat the format of the one before.
void buildLargeDocument(QTextDocument &document, int paragraphs)
{
    using RichTest::Format;
    // The editor defaults are set before any text goes in, so the plain format used below means
    // the same in the saved RTF as in the document.
    DocumentText::setEditorDefaults(document);
    QImage image(4, 3, QImage::Format_RGB32);
    // A 4 by 3 picture is shown at 8 by 6, so its drawn size differs from the image's own size.
    image.fill(Qt::blue);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")), image);
    QTextImageFormat picture;
    picture.setName(QStringLiteral("picture"));
    picture.setWidth(8);
    picture.setHeight(6);

    const QTextCharFormat plain = Format();
    const QTextCharFormat bold = Format(QStringLiteral("Arial"), 14, 0).bold().color(0xC00000);
    const QTextCharFormat marked = Format().italic().back(0xFFFF00);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);

    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QTextList *list = nullptr;
    for (int i = 0; i < paragraphs; ++i) {
        // Each new block gets an empty block format. Centring and list membership then do not
        // carry over from the paragraph before, and each shape sets its own format.
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), plain);
        // Paragraph i takes shape i % 6. For example, paragraphs 6, 12 and 18 all take shape 0,
        // which has three runs.
        switch (i % 6) {
        case 0:
            cursor.insertText(QStringLiteral("Абзац %1 ").arg(i), plain);
            cursor.insertText(QStringLiteral("bold "), bold);
            cursor.insertText(QStringLiteral("marked"), marked);
            break;
        case 1:
            cursor.setBlockFormat(centred);
            cursor.insertText(QStringLiteral("centred %1 ").arg(i), plain);
            cursor.insertImage(picture);
            break;
        case 2:
        case 3:
            // Shapes 2 and 3 make a two-item list: the first item creates the list and the second
            // is added to it. Shape 4 clears the pointer, so the next group starts a new list.
            if (!list)
                list = cursor.createList(bullets);
            else
                list->add(cursor.block());
            cursor.insertText(QStringLiteral("item %1 \u4E2D").arg(i), plain);
            break;
        case 4:
            list = nullptr;
            break; // empty
        case 5:
            cursor.insertText(QStringLiteral("same as before %1").arg(i), plain);
            break;
        }
    }
    cursor.endEditBlock();
}

constexpr int LargeParagraphs = 120000;
// With 120000 divisible by 6, paragraph 119994 (LargeParagraphs - 6) is of shape 0, the three-run
// paragraph that snapshotSpoiled edits.
static_assert(LargeParagraphs % 6 == 0, "the last shapes are found by their place");

DocumentText::SaveOptions richOptions()
{
    DocumentText::SaveOptions options;
    options.mode = DocumentText::Mode::Rich;
    // Code page 1251 is used with the Cyrillic and Chinese text of the large document, so part of
    // that text has no bytes in this page.
    options.codePage = 1251;
    return options;
}

// Lets every event posted so far be delivered.
void deliverPostedEvents()
{
    QEventLoop loop;
    // A zero-time single shot is queued behind the events already posted, so the loop quits only
    // after those have been delivered. The tests use this to catch a late second signal.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- folders ------------------------------------------------------------------------------

bool ownerOnly(const QString &path)
{
    // The mask holds the owner, group and other bits and leaves out Qt's separate User flags.
    // Group and other must have no rights and the owner must have read, write and execute.
    constexpr QFileDevice::Permissions everyone =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    return (QFile::permissions(path) & everyone) ==
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString sessionFolderOf(const RecoveryFolder &folder)
{
    // Any document's file lies directly in the session folder, so the folder of document 1's path
    // is that session folder.
    return QFileInfo(folder.pathFor(1)).absolutePath();
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A program that ends without a word, as a crash ends it: its lock file stays behind, naming a
// process that no longer runs. Runs in a child process; prints the path of the file it left.
[[noreturn]] void crashInSession(const QString &root, int documents)
{
    // The child opens a session of its own in root, which writes its lock, before writing the
    // documents.
    RecoveryFolder folder(root);
    if (!folder.open().isEmpty())
        std::_Exit(2);
    for (int id = 1; id <= documents; ++id) {
        if (!writeFile(folder.pathFor(id), "document " + QByteArray::number(id)))
            std::_Exit(3);
        // One path per line on standard output; crashedSession splits that output by lines.
        std::printf("%s\n", qPrintable(folder.pathFor(id)));
    }
    // std::_Exit does not flush stdio buffers, so the output is flushed first or the parent would
    // read nothing.
    std::fflush(stdout);
    std::_Exit(0); // no destructors: the lock is not let go
}

// The files a crashed session left in root.
QStringList crashedSession(const QString &root, int documents)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {CrashArgument, root, QString::number(documents)});
    // A child that hangs for 60 seconds, is killed, or exits with a nonzero code yields an empty
    // list, and the callers' size checks then fail.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A session that closed its folder object without removing its files.
QStringList closedSession(const QString &root, int documents)
{
    RecoveryFolder folder(root);
    // open returns an error text, and an empty text means success.
    if (!folder.open().isEmpty())
        return {};
    QStringList files;
    for (int id = 1; id <= documents; ++id) {
        if (!writeFile(folder.pathFor(id), "document " + QByteArray::number(id)))
            return {};
        files << folder.pathFor(id);
    }
    // The folder object is destroyed on return without removeSession, which gives the "closed"
    // case of leftoversOfEndedSessions.
    return files;
}

} // namespace

using Damage = std::function<QByteArray(QByteArray)>;
// These declarations let QTest data columns and QFETCH carry records, damage functions and save
// options.
Q_DECLARE_METATYPE(RecoveryRecord)
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(DocumentText::SaveOptions)

class TestRecoveryCore : public QObject
{
    Q_OBJECT

private slots:
    // ---- the record ---------------------------------------------------------------------

    void recordRoundTrip_data()
    {
        QTest::addColumn<RecoveryRecord>("record");
        QTest::newRow("defaults") << RecoveryRecord();
        QTest::newRow("untitled") << untitledRecord();
        QTest::newRow("every field") << fullRecord();
        RecoveryRecord large = fullRecord();
        // 262 bytes repeated 8192 times gives 2,146,304 bytes of content.
        large.content = allByteValues().repeated(8192); // 2 MB
        QTest::newRow("large content") << large;
    }

    void recordRoundTrip()
    {
        QFETCH(RecoveryRecord, record);
        // The decoded record must match field by field, and encoding it again must give the same
        // bytes, so encoding depends only on the record.
        const QByteArray bytes = encodeRecoveryRecord(record);
        const std::optional<RecoveryRecord> back = decodeRecoveryRecord(bytes);
        QVERIFY(back);
        QCOMPARE(describe(*back), describe(record));
        QCOMPARE(back->style, record.style);
        QCOMPARE(back->password, record.password);
        QCOMPARE(back->content, record.content);
        // Encoding is a function of the record: the age tool's output is compared against it.
        QCOMPARE(encodeRecoveryRecord(*back), bytes);
    }

    void decodeRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = encodeRecoveryRecord(untitledRecord());
        // The magic is taken to be the first line, so afterMagic is the index just past its
        // newline.
        const qsizetype afterMagic = good.indexOf('\n') + 1;

        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("magic only") << good.left(afterMagic);
        QByteArray otherMagic = good;
        otherMagic[0] = 'q';
        QTest::newRow("other magic") << otherMagic;
        // The newline after the magic is removed and the rest is kept. The decoder must insist on
        // the line end, not only on the magic's text.
        QTest::newRow("magic without its line end") << good.left(afterMagic - 1) + good.mid(afterMagic);
        QByteArray later = good;
        // A format number the decoder does not know must be refused, not read as the known format.
        later[afterMagic + 3] = 2; // the format's number, big-endian after the magic
        QTest::newRow("later format") << later;
        // The decoder must use up exactly all bytes: one trailing byte or a second whole record is
        // refused.
        QTest::newRow("a byte after the record") << good + '\0';
        QTest::newRow("two records") << good + good;

        // Rtf and CodePage differ from the untitled record's New and Utf8NoBom, so changing to
        // them moves the field's byte and withFieldByte can find it.
        const auto type = [](RecoveryRecord &r) { r.type = TType_doc::Rtf; };
        const auto styleType = [](RecoveryRecord &r) { r.style.Type_Doc = TType_doc::Rtf; };
        const auto encoding = [](RecoveryRecord &r) { r.encoding = TextEncoding::CodePage; };
        // One past None is refused. decodeAcceptsRangeEnds shows None itself is accepted, so None
        // is treated as the last type.
        QTest::newRow("type past None") << withFieldByte(type, char(int(TType_doc::None) + 1));
        QTest::newRow("type 255") << withFieldByte(type, char(255));
        QTest::newRow("map type past None") << withFieldByte(styleType, char(int(TType_doc::None) + 1));
        QTest::newRow("encoding past UTF-16 BE")
            << withFieldByte(encoding, char(int(TextEncoding::Utf16BeBom) + 1));
        QTest::newRow("encoding 255") << withFieldByte(encoding, char(255));
    }

    void decodeRefuses()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!decodeRecoveryRecord(bytes));
    }

    // The last value of each range is accepted where the one past it is refused above.
    void decodeAcceptsRangeEnds()
    {
        const auto type = [](RecoveryRecord &r) { r.type = TType_doc::Rtf; };
        const auto encoding = [](RecoveryRecord &r) { r.encoding = TextEncoding::CodePage; };
        // Writing the last value's own number into the byte found above must decode to that value.
        const auto asNone = decodeRecoveryRecord(withFieldByte(type, char(TType_doc::None)));
        QVERIFY(asNone);
        QCOMPARE(asNone->type, TType_doc::None);
        const auto asUtf16 = decodeRecoveryRecord(withFieldByte(encoding, char(TextEncoding::Utf16BeBom)));
        QVERIFY(asUtf16);
        QCOMPARE(asUtf16->encoding, TextEncoding::Utf16BeBom);
    }

    void decodeSurvivesDamage()
    {
        const QByteArray good = encodeRecoveryRecord(untitledRecord());
        // Every proper prefix is refused, from zero bytes up to the encoding less one byte.
        for (qsizetype length = 0; length < good.size(); ++length)
            QVERIFY2(!decodeRecoveryRecord(good.left(length)),
                     qPrintable(QStringLiteral("length %1").arg(length)));
        // Any byte changed, lengths included: refused or read, never a crash or a runaway allocation.
        for (qsizetype at = 0; at < good.size(); ++at) {
            // The masks change the lowest bit, the highest bit and every bit of each byte. A
            // length field can then grow by a little or by a lot.
            for (const char mask : {'\x01', '\x80', '\xff'}) {
                QByteArray damaged = good;
                damaged[at] = char(damaged[at] ^ mask);
                (void)decodeRecoveryRecord(damaged);
            }
        }
    }

    // ---- taking the document paragraph by paragraph -------------------------------------

    void incrementalSave_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<DocumentText::SaveOptions>("options");

        const DocumentText::SaveOptions rich = richOptions();
        for (const char *name :
             {"with_png.rtf", "wordpad_cyrillic.rtf", "lists.rtf", "word_stylesheet_unicode.rtf",
              "libreoffice.rtf", "pandoc.rtf", "japanese_dbcs.rtf", "with_table.rtf"})
            QTest::newRow(name) << fixture(name) << rich;
        // The Cyrillic fixture is saved in the Western page with charset 0, so its letters cannot
        // be kept as page bytes.
        DocumentText::SaveOptions western = rich;
        western.codePage = 1252;
        western.defaultCharset = 0;
        QTest::newRow("wordpad_cyrillic.rtf in 1252") << fixture("wordpad_cyrillic.rtf") << western;

        const QByteArray text = PlainSample.toUtf8();
        for (const auto &[name, encoding] : {std::pair{"code page", TextEncoding::CodePage},
                                             {"UTF-8", TextEncoding::Utf8NoBom},
                                             {"UTF-8 BOM", TextEncoding::Utf8Bom},
                                             {"UTF-16 LE", TextEncoding::Utf16LeBom},
                                             {"UTF-16 BE", TextEncoding::Utf16BeBom}}) {
            // Plain-text rows pass the UTF-8 sample as the source; the encoding and code page 1251
            // apply only to saving.
            DocumentText::SaveOptions options;
            options.mode = DocumentText::Mode::Plain;
            options.encoding = encoding;
            options.codePage = 1251;
            QTest::newRow(qPrintable(QStringLiteral("text in ") + QLatin1String(name))) << text << options;
        }
        // Pictures are left out and line breaks become paragraphs in a rich document saved as text.
        DocumentText::SaveOptions asText;
        asText.mode = DocumentText::Mode::Plain;
        asText.encoding = TextEncoding::Utf8NoBom;
        QTest::newRow("with_png.rtf as text") << fixture("with_png.rtf") << asText;
        QTest::newRow("word_stylesheet_unicode.rtf as text")
            << fixture("word_stylesheet_unicode.rtf") << asText;
    }

    void incrementalSave()
    {
        QFETCH(QByteArray, source);
        QFETCH(DocumentText::SaveOptions, options);
        QVERIFY(!source.isEmpty());
        QTextDocument document;
        DocumentText::setEditorDefaults(document);
        // Every source is loaded the same way, in rich mode with code page 1251; the rows differ
        // only in how the document is saved.
        QVERIFY(DocumentText::load(document, source, DocumentText::Mode::Rich, 1251).ok);
        const int paragraphs = document.blockCount();
        QVERIFY(paragraphs > 2); // what goes from one call to the next is the point
        // The one-call save is the reference that the stepwise results must match byte for byte.
        const QByteArray expected = DocumentText::save(document, options);

        // One paragraph a call.
        const QDeadlineTimer expired;
        // A default QDeadlineTimer has already expired, so each saveUntil call does the least work
        // it can.
        QVERIFY(expired.hasExpired());
        IncrementalSave stepwise(document, options);
        int calls = 1;
        // Each call handles one paragraph. With 3 paragraphs, calls 1 and 2 return false, calls
        // rises to 3, and call 3 returns true. The cap of paragraphs + 1 ends the loop if the save
        // never finishes.
        while (!stepwise.saveUntil(expired) && calls <= paragraphs)
            ++calls;
        QCOMPARE(calls, paragraphs);
        QCOMPARE(stepwise.finish(), expected);
        // Further calls after the end still report done and do not change the result.
        QVERIFY(stepwise.saveUntil(expired)); // done stays done
        QCOMPARE(stepwise.finish(), expected);

        IncrementalSave atOnce(document, options);
        // With a deadline that never expires, one call must finish the whole document.
        QVERIFY(atOnce.saveUntil(QDeadlineTimer(QDeadlineTimer::Forever)));
        QCOMPARE(atOnce.finish(), expected);

        // Plain modes stop here because the RTF writer applies only to rich output.
        if (options.mode != DocumentText::Mode::Rich)
            return;
        // The writer alone, also with the charset taken from the code page.
        for (const int charset : {options.defaultCharset, -1}) {
            const RtfWriteOptions rtfOptions{options.codePage, charset};
            const QByteArray rtf = writeRtf(document, rtfOptions);
            IncrementalRtfWriter writer(document, rtfOptions);
            calls = 1;
            // The writer alone must also take exactly one paragraph per call and give the same
            // bytes as writeRtf.
            while (!writer.writeUntil(expired) && calls <= paragraphs)
                ++calls;
            QCOMPARE(calls, paragraphs);
            QCOMPARE(writer.finish(), rtf);
            IncrementalRtfWriter whole(document, rtfOptions);
            QVERIFY(whole.writeUntil(QDeadlineTimer(QDeadlineTimer::Forever)));
            QCOMPARE(whole.finish(), rtf);
        }
    }

    // ---- the snapshot on the event loop -------------------------------------------------

    void snapshotOfLargeDocument()
    {
        QTextDocument document;
        buildLargeDocument(document, LargeParagraphs);
        const DocumentText::SaveOptions options = richOptions();
        // The whole save made in one call is what the snapshot's finished signal must carry.
        const QByteArray expected = DocumentText::save(document, options);

        DocumentSnapshot snapshot(document, options);
        QSignalSpy finished(&snapshot, &DocumentSnapshot::finished);
        QSignalSpy spoiled(&snapshot, &DocumentSnapshot::spoiled);
        // Counts the turns the event loop had while the snapshot ran.
        int turns = 0;
        QTimer ticker;
        // A zero-interval timer fires once for each turn of the event loop, so turns counts how
        // often the loop ran during the snapshot.
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&] { ++turns; });
        ticker.start();
        snapshot.start();
        // Waiting on the spy runs the event loop, which drives the snapshot's slices and the
        // ticker.
        QVERIFY(finished.wait(60000));
        ticker.stop();
        QVERIFY2(turns > 1, "the document was taken in one slice: the fixture is too small to test slicing");
        QCOMPARE(finished.count(), 1);
        // The argument of the first and only finished signal is the snapshot's bytes.
        QCOMPARE(finished.first().first().toByteArray(), expected);
        // After the posted events are delivered, no second finished and no spoiled may have come
        // late.
        deliverPostedEvents();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(spoiled.count(), 0);
    }

    void snapshotSpoiled_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("typing") << QStringLiteral("typing");
        QTest::newRow("formatting only") << QStringLiteral("formatting");
        QTest::newRow("document deleted") << QStringLiteral("deleted");
    }

    void snapshotSpoiled()
    {
        QFETCH(QString, change);
        // The document is held by a unique_ptr so the "deleted" row can destroy it while the
        // snapshot runs.
        auto document = std::make_unique<QTextDocument>();
        buildLargeDocument(*document, LargeParagraphs);
        const DocumentText::SaveOptions options = richOptions();

        auto snapshot = std::make_unique<DocumentSnapshot>(*document, options);
        QSignalSpy finished(snapshot.get(), &DocumentSnapshot::finished);
        QSignalSpy spoiled(snapshot.get(), &DocumentSnapshot::spoiled);
        snapshot->start();
        // Posted after the first slice: it runs between that one and the next.
        bool changedWhileRunning = false;
        QTimer::singleShot(0, this, [&] {
            // True only if neither signal has come yet, so the change really falls between two
            // slices.
            changedWhileRunning = finished.isEmpty() && spoiled.isEmpty();
            if (change == QLatin1String("deleted")) {
                // Deleting the document must spoil the snapshot without it reading the freed
                // document.
                document.reset();
                return;
            }
            // Far behind the first slice, in a paragraph of three runs.
            QTextCursor cursor(document->findBlockByNumber(LargeParagraphs - 6));
            if (change == QLatin1String("typing")) {
                cursor.insertText(QStringLiteral("x"));
            } else {
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                // A formatting change needs a selection. Without one, merging the format would
                // change nothing, and the row would not test a change of format alone.
                changedWhileRunning = changedWhileRunning && cursor.hasSelection();
                QTextCharFormat underline;
                underline.setFontUnderline(true);
                cursor.mergeCharFormat(underline);
            }
        });
        QVERIFY(spoiled.wait(60000));
        QVERIFY2(changedWhileRunning, "the change did not land while the snapshot ran");
        deliverPostedEvents();
        // Exactly one spoiled and no finished, even after the posted events are delivered.
        QCOMPARE(spoiled.count(), 1);
        QCOMPARE(finished.count(), 0);
        // The spoiled snapshot is destroyed before a new one is made over the same document.
        snapshot.reset();
        if (!document)
            return;

        // The caller's next try takes the document as it is now.
        DocumentSnapshot again(*document, options);
        QSignalSpy againFinished(&again, &DocumentSnapshot::finished);
        again.start();
        QVERIFY(againFinished.wait(60000));
        QCOMPARE(againFinished.first().first().toByteArray(), DocumentText::save(*document, options));
    }

    // ---- the recovery file --------------------------------------------------------------

    void fileRoundTripAndSecrecy()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::optional<AgeIdentity> identity = AgeIdentity::generate();
        QVERIFY(identity);
        RecoveryRecord record = fullRecord();
        // The content is readable text, so its words can be searched for in the encrypted file.
        record.content = QStringLiteral("Секретный текст документа, secret document text").toUtf8();
        const QString path = dir.filePath(QStringLiteral("1.age"));
        // An empty error text means the write succeeded.
        QCOMPARE(writeRecoveryFile(path, record, identity->recipient()), QString());

        const RecoveryFileRead read = readRecoveryFile(path, *identity);
        QVERIFY2(read.record, qPrintable(read.error));
        QCOMPARE(describe(*read.record), describe(record));

        const QByteArray file = readFile(path);
        // The record in the clear holds the content, so the searches below look for text that a
        // file without encryption would hold.
        const QByteArray plain = encodeRecoveryRecord(record);
        QVERIFY(plain.contains(record.content));
        const QString contentText = QString::fromUtf8(record.content);
        for (const QString &secret :
             {record.password, contentText, QStringLiteral("Секретный"), QStringLiteral("secret")}) {
            // UTF-16 code units in the given byte order, for example 'A' (U+0041) gives 00 41
            // big-endian and 41 00 little-endian.
            const auto utf16 = [&](QSysInfo::Endian order) {
                QByteArray bytes;
                for (const QChar c : secret) {
                    const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
                    bytes.append(order == QSysInfo::BigEndian ? high : low)
                        .append(order == QSysInfo::BigEndian ? low : high);
                }
                return bytes;
            };
            // None of the secrets may appear in the file as UTF-8 or as UTF-16 in either byte
            // order.
            QVERIFY(!file.contains(secret.toUtf8()));
            QVERIFY(!file.contains(utf16(QSysInfo::LittleEndian)));
            QVERIFY(!file.contains(utf16(QSysInfo::BigEndian)));
            // The search would find the record in the clear.
            QVERIFY(plain.contains(secret.toUtf8()) || plain.contains(utf16(QSysInfo::BigEndian)));
        }

        const std::optional<AgeIdentity> other = AgeIdentity::generate();
        QVERIFY(other);
        // A key other than the recipient's must give no record and a nonempty error.
        const RecoveryFileRead wrong = readRecoveryFile(path, *other);
        QVERIFY(!wrong.record);
        QVERIFY(!wrong.error.isEmpty());
    }

    void fileDamaged_data()
    {
        QTest::addColumn<Damage>("damage");
        const auto flipAt = [](qsizetype at) {
            return Damage([at](QByteArray bytes) {
                // A negative place counts from the end: -1 is the last byte.
                const qsizetype i = at >= 0 ? at : bytes.size() + at;
                bytes[i] = char(bytes[i] ^ 0x01);
                return bytes;
            });
        };
        // The binary header ends with "--- " and the MAC's 43 Base64 characters on their line.
        const auto payloadStart = [](const QByteArray &bytes) {
            // For example, with "\n--- " at index 200, the payload starts at 200 + 5 + 43 + 1 =
            // 249, after the MAC's line end.
            return bytes.indexOf("\n--- ") + 5 + 43 + 1;
        };
        QTest::newRow("empty") << Damage([](QByteArray) { return QByteArray(); });
        // Cutting at payloadStart keeps the header and MAC and drops every byte after them.
        QTest::newRow("header only") << Damage([=](QByteArray b) { return b.left(payloadStart(b)); });
        QTest::newRow("half") << Damage([](QByteArray b) { return b.left(b.size() / 2); });
        QTest::newRow("last byte cut") << Damage([](QByteArray b) { return b.chopped(1); });
        QTest::newRow("flip in the stanza") << flipAt(40);
        QTest::newRow("flip in the MAC")
            << Damage([=](QByteArray b) { return flipAt(payloadStart(b) - 10)(b); });
        QTest::newRow("flip in the nonce")
            << Damage([=](QByteArray b) { return flipAt(payloadStart(b) + 3)(b); });
        QTest::newRow("flip in the payload")
            << Damage([=](QByteArray b) { return flipAt(payloadStart(b) + 40)(b); });
        QTest::newRow("flip the last byte") << flipAt(-1);
    }

    void fileDamaged()
    {
        QFETCH(Damage, damage);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::optional<AgeIdentity> identity = AgeIdentity::generate();
        QVERIFY(identity);
        const QString path = dir.filePath(QStringLiteral("1.age"));
        QCOMPARE(writeRecoveryFile(path, fullRecord(), identity->recipient()), QString());
        const QByteArray bytes = readFile(path);
        // The damage rows that look for the header's end need this marker in the written file.
        QVERIFY(bytes.contains("\n--- "));
        const QByteArray damaged = damage(bytes);
        // Each damage must really change the bytes, or the row would test an intact file.
        QVERIFY(damaged != bytes);
        QVERIFY(writeFile(path, damaged));

        const RecoveryFileRead read = readRecoveryFile(path, *identity);
        QVERIFY(!read.record);
        QVERIFY(!read.error.isEmpty());
    }

    void fileErrors()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::optional<AgeIdentity> identity = AgeIdentity::generate();
        QVERIFY(identity);
        // The missing folder makes the write fail, and no file may be left behind at that path.
        const QString nowhere = dir.filePath(QStringLiteral("missing/1.age"));
        QVERIFY(!writeRecoveryFile(nowhere, untitledRecord(), identity->recipient()).isEmpty());
        QVERIFY(!QFileInfo::exists(nowhere));
        const RecoveryFileRead read = readRecoveryFile(nowhere, *identity);
        QVERIFY(!read.record);
        QVERIFY(!read.error.isEmpty());

        // An age file for the same key that holds something else.
        const QString other = dir.filePath(QStringLiteral("other.age"));
        AgeEncryptRequest request;
        request.recipients = {identity->recipient()};
        // A valid age file for the same identity, whose clear text is not a record, must be
        // refused after decryption.
        QCOMPARE(saveAgeFile(other, QByteArrayView("plain words"), request), QString());
        const RecoveryFileRead otherRead = readRecoveryFile(other, *identity);
        QVERIFY(!otherRead.record);
        QVERIFY(!otherRead.error.isEmpty());
    }

    void ageToolAgrees()
    {
        const QString age = QStandardPaths::findExecutable(QStringLiteral("age"));
        if (age.isEmpty())
            QSKIP("age is not installed (Debian package age)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::optional<AgeIdentity> identity = AgeIdentity::generate();
        const std::optional<AgeIdentity> other = AgeIdentity::generate();
        QVERIFY(identity && other);
        const QString right = dir.filePath(QStringLiteral("right.key"));
        const QString wrong = dir.filePath(QStringLiteral("wrong.key"));
        QVERIFY(writeFile(right, formatAgeIdentityFile(*identity)));
        QVERIFY(writeFile(wrong, formatAgeIdentityFile(*other)));
        const RecoveryRecord record = fullRecord();
        const QString path = dir.filePath(QStringLiteral("1.age"));
        QCOMPARE(writeRecoveryFile(path, record, identity->recipient()), QString());

        // Returns -1 when age does not end normally within 60 seconds. Otherwise it stores age's
        // standard output in out and returns its exit code.
        const auto decrypt = [&](const QString &key, QByteArray *out) {
            QProcess process;
            process.start(age, {QStringLiteral("-d"), QStringLiteral("-i"), key, path});
            // Closing standard input keeps age from waiting for input.
            process.closeWriteChannel();
            if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
                return -1;
            *out = process.readAllStandardOutput();
            return process.exitCode();
        };
        QByteArray out;
        // The wrong key must fail and print nothing of the record.
        QVERIFY(decrypt(wrong, &out) != 0);
        QVERIFY(out.isEmpty());
        QCOMPARE(decrypt(right, &out), 0);
        // The age tool must decrypt exactly the encoded record, which ties this output to the
        // encoding tested in recordRoundTrip.
        QCOMPARE(out, encodeRecoveryRecord(record));
    }

    // ---- the folder ---------------------------------------------------------------------

    void openMakesPrivateFolders_data()
    {
        QTest::addColumn<QString>("relativeRoot");
        QTest::addColumn<bool>("existsOpen");
        QTest::newRow("new") << QStringLiteral("recovery") << false;
        QTest::newRow("new, parents missing") << QStringLiteral("data/Quorvel/recovery") << false;
        QTest::newRow("existing, open to all") << QStringLiteral("recovery") << true;
    }

    void openMakesPrivateFolders()
    {
#ifdef Q_OS_WIN
        QSKIP("the folder's rights are the owner's by default there");
#endif
        QFETCH(QString, relativeRoot);
        QFETCH(bool, existsOpen);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(relativeRoot);
        if (existsOpen) {
            QVERIFY(QDir().mkpath(root));
            // A wide set of rights on an existing root, which the next check confirms is not
            // owner-only; open must narrow it.
            QVERIFY(QFile::setPermissions(root, QFileDevice::Permissions(0x7777)));
            QVERIFY(!ownerOnly(root));
        }
        RecoveryFolder folder(root);
        QVERIFY(!folder.isOpen());
        QCOMPARE(folder.open(), QString());
        QVERIFY(folder.isOpen());
        QVERIFY(ownerOnly(root));
        const QString session = sessionFolderOf(folder);
        // The session folder is a direct child of root.
        QCOMPARE(QFileInfo(session).absolutePath(), QFileInfo(root).absoluteFilePath());
        QVERIFY(QFileInfo(session).isDir());
        QVERIFY(ownerOnly(session));

        // Every document's file is in the session's folder, each its own.
        for (const int id : {1, 2, 1000}) {
            const QFileInfo file(folder.pathFor(id));
            QCOMPARE(file.absolutePath(), session);
            // Different ids give different files with the recovery suffix in the same session
            // folder.
            QVERIFY(file.fileName().endsWith(RecoveryFileSuffix));
        }
        QVERIFY(folder.pathFor(1) != folder.pathFor(2));
        // A second open of an open folder succeeds and keeps the same session folder.
        QCOMPARE(folder.open(), QString()); // already open: the same session
        QCOMPARE(sessionFolderOf(folder), session);
    }

    void openFailsWhereRootIsAFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("recovery"));
        // A plain file at the root's path must make open fail and leave the folder closed.
        QVERIFY(writeFile(root, "not a folder"));
        RecoveryFolder folder(root);
        QVERIFY(!folder.open().isEmpty());
        QVERIFY(!folder.isOpen());
    }

    void runningSessionIsNotClaimed()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("recovery"));
        auto first = std::make_unique<RecoveryFolder>(root);
        QCOMPARE(first->open(), QString());
        QVERIFY(writeFile(first->pathFor(1), "first's"));
        const QString firstFile = first->pathFor(1);

        RecoveryFolder second(root);
        QCOMPARE(second.open(), QString());
        QVERIFY(writeFile(second.pathFor(1), "second's"));
        // While the first session's object is alive, its files are not leftovers, and claiming
        // must not touch them.
        QCOMPARE(second.claimLeftovers(), QStringList());
        QCOMPARE(readFile(firstFile), QByteArray("first's"));

        // Gone without removing its session: as after a crash, its files are left over.
        first.reset();
        QCOMPARE(second.claimLeftovers(), QStringList{firstFile});
        QCOMPARE(second.claimLeftovers(), QStringList()); // claimed once

        RecoveryFolder third(root);
        QCOMPARE(third.open(), QString());
        // The files are held by second's claim while second is alive, so third gets nothing.
        QCOMPARE(third.claimLeftovers(), QStringList()); // second's claim, and second itself
        // Releasing the claim without adopting keeps the file, and a later claim by third gets it.
        second.releaseLeftovers();
        QVERIFY(QFileInfo::exists(firstFile)); // not adopted, kept for later
        QCOMPARE(third.claimLeftovers(), QStringList{firstFile});
    }

    void leftoversOfEndedSessions_data()
    {
        QTest::addColumn<bool>("crashed");
        QTest::newRow("closed") << false;
        QTest::newRow("crashed") << true;
    }

    void leftoversOfEndedSessions()
    {
        QFETCH(bool, crashed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("recovery"));
        // The same test runs with sessions that crashed in a child process or closed in this one.
        const auto leave = crashed ? crashedSession : closedSession;
        const QStringList adoptedSession = leave(root, 2);
        const QStringList keptSession = leave(root, 1);
        QCOMPARE(adoptedSession.size(), 2);
        QCOMPARE(keptSession.size(), 1);
        // Each crashed child leaves its lock file in root.
        if (crashed) // the ended programs' locks are still there
            QCOMPARE(QDir(root).entryList({QStringLiteral("*.lock")}, QDir::Files).size(), 2);

        RecoveryFolder folder(root);
        QCOMPARE(folder.open(), QString());
        // Order is not fixed, so both lists are sorted before they are compared.
        QCOMPARE(sorted(folder.claimLeftovers()), sorted(adoptedSession + keptSession));
        RecoveryFolder other(root);
        QCOMPARE(other.open(), QString());
        // Everything is already claimed by folder, so a second claimant gets none.
        QCOMPARE(other.claimLeftovers(), QStringList());

        // Adopted files move into the own session under the documents' ids.
        QVERIFY(writeFile(folder.pathFor(8), "an older copy"));
        QVERIFY(folder.adopt(adoptedSession[0], 7));
        QVERIFY(folder.adopt(adoptedSession[1], 8));
        QVERIFY(!QFileInfo::exists(adoptedSession[0]));
        QVERIFY(!QFileInfo::exists(adoptedSession[1]));
        QCOMPARE(readFile(folder.pathFor(7)), QByteArray("document 1"));
        QCOMPARE(readFile(folder.pathFor(8)), QByteArray("document 2"));

        // Releasing removes the session that adoption emptied, with its lock, and keeps the
        // session still holding a file, which other can then claim.
        folder.releaseLeftovers();
        const QString emptied = QFileInfo(adoptedSession[0]).absolutePath();
        const QString kept = QFileInfo(keptSession[0]).absolutePath();
        QVERIFY(!QFileInfo::exists(emptied));
        QVERIFY(!QFileInfo::exists(emptied + QStringLiteral(".lock")));
        QVERIFY(QFileInfo::exists(keptSession[0]));
        QCOMPARE(other.claimLeftovers(), keptSession);
        QVERIFY(QFileInfo::exists(folder.pathFor(7)));
        QVERIFY(QFileInfo::exists(kept));
    }

    void removeSession()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("recovery"));
        RecoveryFolder other(root);
        QCOMPARE(other.open(), QString());
        // The root's entries with only the other session in it, used to check that removeSession
        // leaves nothing of its own.
        const QStringList others = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        RecoveryFolder folder(root);
        QCOMPARE(folder.open(), QString());
        QVERIFY(writeFile(folder.pathFor(1), "saved since"));
        QVERIFY(writeFile(folder.pathFor(2), "given up"));
        const QString session = sessionFolderOf(folder);
        folder.removeSession();
        QVERIFY(!folder.isOpen());
        // The session folder goes with all its files, and the folder object is no longer open.
        QVERIFY(!QFileInfo::exists(session));
        // Nothing of it is left beside the other program's session, not even its lock.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), others);
        QVERIFY(QFileInfo::exists(sessionFolderOf(other)));
    }
};

int main(int argc, char **argv)
{
    // Child mode starts before any application object and never returns, so a child runs none of
    // the tests.
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == CrashArgument)
        crashInSession(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    // A QGuiApplication is made before qExec, and the test class is run with QTest::qExec in place
    // of QTEST_MAIN because main must first check for child mode.
    QGuiApplication app(argc, argv);
    TestRecoveryCore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_recovery_core.moc"
