#include "shell_fixture.h"

#include <QAction>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// The text of a PDF and the left edge of its first word on each page, in points.
struct PdfText
{
    QString text;
    QList<double> firstWordLeft;
    int pages = 0;
};

PdfText readPdf(const QString &path)
{
    PdfText result;
    QProcess plain;
    plain.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    plain.waitForFinished();
    result.text = QString::fromUtf8(plain.readAllStandardOutput());
    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    boxes.waitForFinished();
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    static const QRegularExpression page(QStringLiteral("<page[ >]"));
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\""));
    for (const QString &part : html.split(page).mid(1)) {
        ++result.pages;
        const QRegularExpressionMatch m = word.match(part);
        result.firstWordLeft.append(m.hasMatch() ? m.captured(1).toDouble() : -1);
    }
    return result;
}

constexpr double PointsPerMm = 72.0 / 25.4;

} // namespace

class TestFormat : public QObject
{
    Q_OBJECT

private slots:
    void savedStyleFromNoBackgroundAppliesWhite()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *re = edit->RzRichEdit1;
        re->setPlainText(QStringLiteral("source target"));
        re->setSelection(0, 6);
        re->setFontWeight(QFont::Bold);
        re->setSelection(0, 6);
        w.actions.RichEditSaveStyle->trigger();
        QCOMPARE(w.SaveBakClrText, 0xFFFFFFu);
        QVERIFY(w.SaveFont && (w.SaveFont->style & FontStyle::Bold));
        QCOMPARE(re->selectionLength(), 0);
        QCOMPARE(re->selectionStart(), 0);

        re->setSelection(7, 6);
        edit->TestSelectBlock(re);
        QVERIFY(w.actions.RichEditAssignStyle->isEnabled());
        w.actions.RichEditAssignStyle->trigger();
        re->setSelection(7, 6);
        QCOMPARE(re->selectionCharFormat().backColor, 0xFFFFFFu);
        QVERIFY(re->selectionCharFormat().style & FontStyle::Bold);
    }

    void applyingBeforeAnySaveGivesWhiteAndKeepsTheFont()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *re = edit->RzRichEdit1;
        re->setPlainText(QStringLiteral("text"));
        re->setSelection(0, 4);
        const ReportedCharFormat before = re->selectionCharFormat();
        w.RichEditAssignStyleExecute();
        re->setSelection(0, 4);
        ReportedCharFormat after = re->selectionCharFormat();
        QCOMPARE(after.backColor, 0xFFFFFFu);
        after.backColor = before.backColor;
        QCOMPARE(after, before);
    }

    void savingWithoutSelectionChangesNothing()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->RzRichEdit1->setPlainText(QStringLiteral("text"));
        w.SaveBakClrText = 0x123456;
        w.RichEditSaveStyleExecute();
        QCOMPARE(w.SaveBakClrText, 0x123456u);
        QVERIFY(!w.SaveFont);
    }

    void backgroundColourPureBlackIsStoredAsOne()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->FormActivate();
        f.prompts.answerColor(QColor(Qt::black));
        w.BtnColorSelect->trigger();
        QCOMPARE(f.prompts.shown().constFirst().text, QStringLiteral("#00ff00")); // preset: ColorBackText
        QCOMPARE(edit->ColorBackText, 1u);
        f.prompts.answerColor(std::nullopt);
        w.BtnColorSelect->trigger();
        QCOMPARE(edit->ColorBackText, 1u);

        edit->RzRichEdit1->setPlainText(QStringLiteral("text"));
        edit->RzRichEdit1->setSelection(0, 4);
        w.ActTxTBackGrndColorExecute();
        QCOMPARE(edit->RzRichEdit1->selectionLength(), 0);
        edit->RzRichEdit1->setSelection(0, 4);
        QCOMPARE(edit->RzRichEdit1->selectionCharFormat().backColor, 1u);
    }

    void fontDialogShowsAutomaticColourAsBlackAndApplies()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        RichEdit *re = edit->RzRichEdit1;
        re->setPlainText(QStringLiteral("text"));
        re->setSelection(0, 4);
        FontChoice chosen;
        chosen.family = QStringLiteral("Serif");
        chosen.pointSize = 20;
        chosen.italic = true;
        chosen.color = QColor(0x11, 0x22, 0x33);
        chosen.charset = 204;
        f.prompts.answerFont(chosen);
        w.actions.FontEdit1->setEnabled(true);
        w.actions.FontEdit1->trigger();
        QCOMPARE(f.prompts.shownFont.color, QColor(Qt::black));
        QCOMPARE(f.prompts.shownFont.family, QStringLiteral("Tahoma"));
        QCOMPARE(f.prompts.shownFont.pointSize, 12);
        re->setSelection(0, 4);
        const ReportedCharFormat applied = re->selectionCharFormat();
        QCOMPARE(applied.size, 20);
        QCOMPARE(applied.color, 0x332211u);
        QCOMPARE(applied.charset, 204);
        QCOMPARE(applied.style, FontStyle::Italic);
        QCOMPARE(re->font().pointSize(), 20);
    }

    // Without a page set-up every margin prints as 5 mm; after one of 15/20/15/20 mm, every print
    // uses those margins.
    void printingUsesThePageSetUpMargins()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        ShellFixture f;
        TFmViewText &w = f.start();
        QTemporaryDir dir;
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        QString text;
        for (int line = 1; line <= 90; ++line)
            text += QStringLiteral("Строка %1 документа\n").arg(line);
        edit->RzRichEdit1->setPlainText(text);

        const auto printTo = [&](const QString &name) {
            f.prompts.answerPrinter([&dir, name](QPrinter &printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(dir.filePath(name));
                return true;
            });
            w.actions.FilePrintSetup1->trigger();
            return readPdf(dir.filePath(name));
        };

        const PdfText plain = printTo(QStringLiteral("plain.pdf"));
        QCOMPARE(plain.pages, 2);
        QVERIFY(plain.text.contains(QStringLiteral("Строка 1 документа")));
        QVERIFY(plain.text.contains(QStringLiteral("Строка 90 документа")));
        QVERIFY2(qAbs(plain.firstWordLeft[0] - 5 * PointsPerMm) < 1.5,
                 qPrintable(QString::number(plain.firstWordLeft[0])));

        f.prompts.answerPrinter([](QPrinter &printer) {
            const QMarginsF start = printer.pageLayout().margins(QPageLayout::Millimeter);
            return qFuzzyCompare(start.left(), 15.0) && qFuzzyCompare(start.top(), 20.0) &&
                   qFuzzyCompare(start.right(), 15.0) && qFuzzyCompare(start.bottom(), 20.0);
        });
        w.actions.FilePageSetup1->trigger();
        QCOMPARE(edit->RzRichEdit1->pageMargins(), (PageMargins{1500, 2000, 1500, 2000}));

        for (const QString &name : {QStringLiteral("first.pdf"), QStringLiteral("second.pdf")}) {
            const PdfText set = printTo(name);
            QVERIFY(set.pages >= 2);
            QVERIFY2(qAbs(set.firstWordLeft[0] - 15 * PointsPerMm) < 1.5,
                     qPrintable(QString::number(set.firstWordLeft[0])));
        }
    }

    // A print that cannot be finished leaves no file behind.
    void aFailedPrintLeavesNoFile()
    {
        ShellFixture f;
        TFmViewText &w = f.start();
        QTemporaryDir dir;
        TFmEditWindow *edit = f.addDocument(QStringLiteral("/d/a.rtf"));
        edit->RzRichEdit1->setPlainText(QStringLiteral("text"));
        edit->RzRichEdit1->setPageMargins({20000, 20000, 20000, 20000});
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        f.prompts.answerMessage(0);
        QVERIFY(!w.printEditWindow(*edit, printer));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The user is told why nothing was printed.
        QCOMPARE(f.prompts.shown().size(), 1);
        QCOMPARE(f.prompts.shown().first().text, QStringLiteral("Ошибка печати"));
        QCOMPARE(f.prompts.shown().first().details,
                 QStringLiteral("Поля страницы не оставляют места для текста."));

        // A print stopped after its first page reports that it did not finish.
        edit->RzRichEdit1->setPageMargins({});
        edit->RzRichEdit1->setPlainText(QStringLiteral("line\n").repeated(200));
        int seen = 0;
        QVERIFY(!edit->RzRichEdit1->printDocument(printer, [&seen](int, int) { return ++seen < 2; }));
    }
};

QTEST_MAIN(TestFormat)
#include "test_format.moc"
