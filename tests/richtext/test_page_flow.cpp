#include "richtext/page_flow.h"
#include "richtext/page_print.h"
#include "support/rich_test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTest>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>

#include <memory>

namespace {

constexpr double LineWidth = 300;

using Lines = QList<QPair<int, int>>;

// Where each line of the first block starts and how long it is.
Lines linesOf(const QTextDocument &document)
{
    const QTextLayout *layout = document.begin().layout();
    Lines lines;
    for (int i = 0; i < layout->lineCount(); ++i)
        lines.append({layout->lineAt(i).textStart(), layout->lineAt(i).textLength()});
    return lines;
}

void breakWordOrAnywhere(QTextDocument &document)
{
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
}

} // namespace

class TestPageFlow : public QObject
{
    Q_OBJECT

private slots:
    // The lines of a paragraph are those Qt's own layout breaks it into, long words and all.
    void breaksLinesAsQtsLayout_data()
    {
        const RichTest::Format plain;
        RichTest::Format bold;
        bold.bold();
        QTest::addColumn<RichTest::Doc>("doc");
        const auto one = [](const QString &text, const QTextCharFormat &format) {
            return RichTest::Doc{{{RichTest::Run{text, format}}, QTextBlockFormat()}};
        };
        QTest::newRow("one unbroken word") << one(QString(3000, u'x'), plain);
        QTest::newRow("long words among short ones") << one(
            QStringLiteral("a few short words ") + QString(1500, u'y') + QStringLiteral(" then more ") +
                QString(800, u'z') + QStringLiteral(" and a word to end with"),
            plain);
        QTest::newRow("a long word after a full line of short ones") << one(
            QStringLiteral("word ").repeated(60) + QString(2000, u'w') + QStringLiteral(" tail"), plain);
        QTest::newRow("a long word that ends in a hyphen and a space") << one(
            QString(900, u'h') + QStringLiteral("-") + QString(700, u'h') + QStringLiteral(" end"), plain);

        RichTest::Para runs;
        for (int i = 0; i < 1000; ++i)
            runs.runs.append(RichTest::Run{QStringLiteral("r"), i % 2 ? QTextCharFormat(bold) : plain});
        runs.runs.append(RichTest::Run{QStringLiteral(" and words after the runs"), plain});
        QTest::newRow("format runs inside one word") << RichTest::Doc{runs};
    }
    void breaksLinesAsQtsLayout()
    {
        QFETCH(RichTest::Doc, doc);
        QTextDocument reference;
        RichTest::build(reference, doc);
        breakWordOrAnywhere(reference);
        const std::unique_ptr<QTextDocument> flowed(reference.clone());

        reference.setDocumentMargin(0);
        reference.setTextWidth(LineWidth);
        reference.documentLayout()->documentSize();
        const Lines expected = linesOf(reference);
        QVERIFY(expected.size() > 3);

        PageFlow::prepare(*flowed, nullptr);
        const PageFlow flow(*flowed, QSizeF(LineWidth, 1e6));
        QCOMPARE(flow.pageCount(), 1);
        QCOMPARE(linesOf(*flowed), expected);
    }

    // Lines that do not fit on a page start the next one; each page holds whole lines.
    void cutsIntoPages()
    {
        QTextDocument document;
        QTextBlockFormat fixed;
        fixed.setLineHeight(100, QTextBlockFormat::FixedHeight);
        RichTest::Doc doc;
        for (int i = 0; i < 7; ++i)
            doc.append({{RichTest::Run{QStringLiteral("line"), RichTest::Format()}}, fixed});
        RichTest::build(document, doc);
        PageFlow::prepare(document, nullptr);
        // Three lines of 100 fit on a page of 350; seven take three pages.
        QCOMPARE(PageFlow(document, QSizeF(LineWidth, 350)).pageCount(), 3);
        // A line taller than the page gets a page to itself, not a blank page before it.
        QCOMPARE(PageFlow(document, QSizeF(LineWidth, 50)).pageCount(), 7);
        const qreal firstLine = document.begin().layout()->lineAt(0).y();
        // Space before a paragraph larger than a page does not push its lines off the page.
        QTextBlockFormat spaced = fixed;
        spaced.setTopMargin(1e6);
        QTextCursor(&document).setBlockFormat(spaced);
        QCOMPARE(PageFlow(document, QSizeF(LineWidth, 350)).pageCount(), 3);
        QCOMPARE(document.begin().layout()->lineAt(0).y(), firstLine);
    }

    // A document with a table is laid out by Qt's layout, whose coordinates end at 2^25 device
    // pixels: a longer one fails instead of printing blank pages.
    void aTableDocumentBeyondQtsLayoutFails_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("outcome");
        QTest::newRow("a few pages") << 3 << int(PrintResult::Printed);
        // Lines of 1 066.7 px at 96 dpi are 13 333 px at 1200 dpi: one to an A4 page.
        QTest::newRow("2 600 pages") << 2600 << int(PrintResult::TooLong);
    }
    void aTableDocumentBeyondQtsLayoutFails()
    {
        QFETCH(int, lines);
        QFETCH(int, outcome);
        QTextDocument document;
        QTextCursor cursor(&document);
        cursor.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell"));
        cursor.movePosition(QTextCursor::End);
        QTextBlockFormat tall;
        tall.setLineHeight(16000 / 15.0, QTextBlockFormat::FixedHeight);
        for (int i = 0; i < lines; ++i) {
            cursor.insertBlock(tall);
            cursor.insertText(QStringLiteral("line"));
        }
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QCOMPARE(int(PagePrint::printDocument(document, writer, PageMargins{}).outcome), outcome);
    }
};

QTEST_MAIN(TestPageFlow)
#include "test_page_flow.moc"
