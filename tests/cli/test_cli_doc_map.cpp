/*
 * Builds a rich-text document from runs in three map formats and a plain one, saves it as RTF and
 * seals it in a container whose map styles are those three formats. It then checks doc-map's
 * outline on that container as indented text and as nested JSON. The outline shows which lines get
 * entries, where they nest, and how a long caption is cut. The same builder supplies documents
 * with no map and damaged inputs for the failure exit codes.
 */
#include "docmap/map_styles.h"
#include "document/doc_container.h"
#include "document/document_text.h"
#include "support/cli_runner.h"
#include "support/rich_test_support.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int CodePage1251 = 1251;

// The group, subgroup and item formats all differ in size or weight from Plain and from each
// other.
const QTextCharFormat GroupFormat = RichTest::Format(QStringLiteral("Arial"), 16).bold();
const QTextCharFormat SubgroupFormat = RichTest::Format(QStringLiteral("Arial"), 14).italic();
const QTextCharFormat ItemFormat = RichTest::Format(QStringLiteral("Arial"), 12).bold().italic();
const QTextCharFormat Plain = RichTest::Format(QStringLiteral("Arial"), 12);

// A document whose map has every kind of placement, a cut caption and lines that get no entry.
RichTest::Para line(const QList<RichTest::Run> &runs)
{
    // Each paragraph keeps the default block format, so only the character runs tell the map kinds
    // apart.
    return {runs, QTextBlockFormat()};
}

RichTest::Doc mappedDocument()
{
    using RichTest::Run;
    return {
        line({{QStringLiteral("Plain introduction"), Plain}}),
        line({{QStringLiteral("Chapter One"), GroupFormat}, {QStringLiteral(" then plain"), Plain}}),
        line({{QStringLiteral("  Section"), SubgroupFormat}, {QStringLiteral(" A"), GroupFormat}}),
        line({{QStringLiteral("Item 1"), ItemFormat}}),
        line({{QStringLiteral("body "), Plain}, {QStringLiteral("Styled"), GroupFormat}}),
        line({{QStringLiteral("Item 2"), ItemFormat}}),
        line({{QStringLiteral("Chapter Two"), GroupFormat}}),
        line({{QStringLiteral("Item 3"), ItemFormat}}),
        line({{QStringLiteral("Глава с очень длинным названием"), GroupFormat}}),
    };
}

// Derives the map style from the format as resolved against this document's default font and the
// editor charset, under code page 1251.
TAttribFont styleOf(const QTextDocument &document, const QTextCharFormat &format)
{
    return MapStyles::styleOf(
        reportCharFormat(resolveCharAttributes(format, document.defaultFont(), DocumentText::EditorCharset)),
        CodePage1251);
}

// The document as RTF, and the container that stores it with its map styles under password "x".
struct Files
{
    QByteArray rtf;
    QByteArray container;
};
// The RTF is saved in rich mode with code page 1251. The container wraps that RTF under password
// "x", with the group, subgroup and item styles in that order. The type decides whether doc-map
// reads a map from it.
Files filesOf(TType_doc type)
{
    QTextDocument document;
    RichTest::build(document, mappedDocument());
    Files files;
    files.rtf = DocumentText::save(document, {DocumentText::Mode::Rich, TextEncoding::CodePage, CodePage1251,
                                              DocumentText::EditorCharset});
    DocWriteRequest request;
    request.passphrase = "x";
    request.codePage = CodePage1251;
    request.style.FntBookMark = {styleOf(document, GroupFormat), styleOf(document, SubgroupFormat),
                                 styleOf(document, ItemFormat)};
    request.style.Type_Doc = type;
    request.payload = files.rtf;
    // The buffer writes straight into files.container, so the container bytes are ready once
    // writeDocContainer returns.
    QBuffer buffer(&files.container);
    buffer.open(QIODevice::WriteOnly);
    writeDocContainer(buffer, request);
    return files;
}

// Every entry carries a children array, empty by default, because the expected JSON is compared
// whole, leaves included.
QJsonObject entry(const QString &kind, const QString &caption, int line, const QJsonArray &children = {})
{
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("caption"), caption},
            {QStringLiteral("line"), line},
            {QStringLiteral("children"), children}};
}

} // namespace

class TestCliDocMap : public QObject
{
    Q_OBJECT

private slots:
    void outlineOfAContainer()
    {
        CliRunner cli;
        const QString pw = cli.passwordFile(QStringLiteral("x"));
        const QString doc = cli.writeFile(QStringLiteral("doc.rtfcrp"), filesOf(TType_doc::Crp).container);

        const auto text = cli.run({QStringLiteral("doc-map"), doc, QStringLiteral("--password-file"), pw});
        QCOMPARE(text.exitCode, 0);
        // Nesting shows as two spaces per level. "  Section" loses its leading spaces and joins
        // its next run into "Section A". The long caption keeps its first 25 characters followed
        // by "..".
        QCOMPARE(QString::fromUtf8(text.out), QStringLiteral("Chapter One (line 2)\n"
                                                             "  Section A (line 3)\n"
                                                             "    Item 1 (line 4)\n"
                                                             "    Item 2 (line 6)\n"
                                                             "Chapter Two (line 7)\n"
                                                             "  Item 3 (line 8)\n"
                                                             "Глава с очень длинным наз.. (line 9)\n"));

        const auto json = cli.run({QStringLiteral("doc-map"), doc, QStringLiteral("--json"),
                                   QStringLiteral("--password-file"), pw});
        QCOMPARE(json.exitCode, 0);
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(json.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, json.out.constData());
        const QJsonArray expected{
            entry(QStringLiteral("Group"), QStringLiteral("Chapter One"), 2,
                  {entry(QStringLiteral("PodGroup"), QStringLiteral("Section A"), 3,
                         {entry(QStringLiteral("ItemGroup"), QStringLiteral("Item 1"), 4),
                          entry(QStringLiteral("ItemGroup"), QStringLiteral("Item 2"), 6)})}),
            entry(QStringLiteral("Group"), QStringLiteral("Chapter Two"), 7,
                  {entry(QStringLiteral("ItemGroup"), QStringLiteral("Item 3"), 8)}),
            entry(QStringLiteral("Group"), QStringLiteral("Глава с очень длинным наз.."), 9)};
        // The JSON nests Group, then PodGroup, then ItemGroup, with the same captions and line
        // numbers as the text form. Item 3 is a direct child of its group.
        QCOMPARE(parsed.array(), expected);
    }

    // Documents without a map: nothing as text, [] as JSON, and success.
    void noMap_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // Styles are stored in the CrpTxT container too, yet it yields no map. The bare RTF has
        // the formats but no stored styles, and the text and empty files have neither.
        QTest::newRow("encrypted plain text") << "doc.txtcrp" << filesOf(TType_doc::CrpTxT).container;
        QTest::newRow("plain RTF file: no styles") << "doc.rtf" << filesOf(TType_doc::Crp).rtf;
        QTest::newRow("text file") << "doc.txt" << QByteArray("Chapter One\nItem 1\n");
        QTest::newRow("empty file") << "empty.rtf" << QByteArray();
    }
    void noMap()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        CliRunner cli;
        const QString path = cli.writeFile(name, content);
        const QString pw = cli.passwordFile(QStringLiteral("x"));
        // The password file is passed even to inputs that need none, so it does not change the
        // outcome.
        const auto text = cli.run({QStringLiteral("doc-map"), path, QStringLiteral("--password-file"), pw});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.out, QByteArray());
        const auto json = cli.run({QStringLiteral("doc-map"), path, QStringLiteral("--json"),
                                   QStringLiteral("--password-file"), pw});
        QCOMPARE(json.exitCode, 0);
        // trimmed allows a trailing newline after the empty array.
        QCOMPARE(json.out.trimmed(), QByteArray("[]"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        // The 40-byte prefix of a valid container is rejected as damaged (5), as is RTF with
        // unbalanced braces. A wrong password on a whole container gives 3.
        const QByteArray container = filesOf(TType_doc::Crp).container;
        QTest::newRow("wrong password") << "doc.rtfcrp" << container << "y" << 3;
        QTest::newRow("damaged container") << "doc.rtfcrp" << container.left(40) << "x" << 5;
        QTest::newRow("damaged RTF") << "doc.rtf" << QByteArray("{\\rtf1 {{{") << "x" << 5;
    }
    void failures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        CliRunner cli;
        const auto r = cli.run({QStringLiteral("doc-map"), cli.writeFile(name, content),
                                QStringLiteral("--password-file"), cli.passwordFile(password)});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY(r.out.isEmpty());
        // Like the doc commands, each failure reports one line on standard error and nothing on
        // standard output.
        QCOMPARE(r.err.count('\n'), 1);
    }
};

QTEST_MAIN(TestCliDocMap)
#include "test_cli_doc_map.moc"
