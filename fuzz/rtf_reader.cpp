// libFuzzer target for the RTF reader: any bytes must give either a document or a clean
// error with an empty document, never a crash, a hang or undefined behaviour.
#include "richtext/rtf_reader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Image decoding and fonts want a GUI application; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Damaged pictures make the image decoders complain on every input; keep the log readable.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static int argc = 1;
    static char name[] = "fuzz_rtf_reader";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    // Warm up what Qt creates once per process (font database, image plugins, code page
    // tables), so the leak check of the first inputs does not mistake it for a leak.
    QTextDocument document;
    readRtf(QByteArrayLiteral("{\\rtf1\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 A;}}\\f0\\'cf "
                              "{\\pict\\pngblip 89504e470d0a1a0a}{\\pict\\jpegblip ffd8ff}\\par}"),
            document);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QTextDocument document;
    const RtfReadResult result =
        readRtf(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), document);
    // The result's promises: an error has a reason and leaves nothing behind.
    if (result.ok != result.error.isEmpty())
        std::abort();
    if (!result.ok && !document.isEmpty())
        std::abort();
    return 0;
}
