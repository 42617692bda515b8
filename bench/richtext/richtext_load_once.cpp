// Loads the benchmark document once, for measuring peak memory from outside:
//   /usr/bin/time -v bench_richtext_load rtf
//   /usr/bin/time -v bench_richtext_load html
// An optional second argument names a file to load instead of the generated document.
#include "richtext_corpus.h"

#include "richtext/rtf_reader.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "rtf") != 0 && std::strcmp(argv[1], "html") != 0)) {
        std::fprintf(stderr, "usage: %s rtf|html [file]\n", argv[0]);
        return 2;
    }
    const bool rtf = std::strcmp(argv[1], "rtf") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QByteArray data;
    if (argc > 2) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", argv[2]);
            return 1;
        }
        data = file.readAll();
    } else {
        RichTextCorpus corpus = makeRichTextCorpus(50000, rtf, !rtf);
        data = rtf ? std::move(corpus.rtf) : std::move(corpus.html);
    }

    QTextDocument document;
    if (rtf) {
        const RtfReadResult result = readRtf(data, document);
        if (!result.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return 1;
        }
    } else {
        document.setHtml(QString::fromUtf8(data));
    }
    std::printf("%s: %lld bytes in, %d blocks, %d characters\n", argv[1], static_cast<long long>(data.size()),
                document.blockCount(), document.characterCount());
    return 0;
}
