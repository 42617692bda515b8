// A document of twenty 12-megapixel JPEG photographs, loaded and saved once, for its peak memory
// and time (the process's high-water mark, VmHWM, as the kernel counts it):
//   bench_richtext_pictures [count]
// It checks that every picture comes back with the same bytes and prints the figures; the
// reference beside them is the RTF's own size, which the process must hold twice (read and
// written) in any case.
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

// A photograph-like picture: smooth light with fine noise, about 3 MB as JPEG.
QByteArray photo(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x / 16 + noise + seed * 9) & 0xFF, (y / 12 + noise) & 0xFF,
                           ((x + y) / 28 + noise) & 0xFF);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

long highWaterKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20;

    // Made in a child's worth of memory beforehand: the file is what a user would open.
    const QString path = QStringLiteral("/tmp/quorvel_bench_photos_%1.rtf").arg(count);
    if (!QFile::exists(path)) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}\r\n");
        for (int i = 0; i < count; ++i) {
            const QByteArray jpeg = photo(i);
            out.write("\\pard Photo " + QByteArray::number(i) +
                      ": {\\pict\\jpegblip\\picw4000\\pich3000"
                      "\\picwgoal9600\\pichgoal7200\r\n");
            const QByteArray hex = jpeg.toHex();
            for (qsizetype at = 0; at < hex.size(); at += 128)
                out.write(hex.mid(at, 128) + "\r\n");
            out.write("}\\par\r\n");
        }
        out.write("}\r\n");
        std::printf("made %s; run again to measure without making it\n", qPrintable(path));
        return 0;
    }

    QElapsedTimer timer;
    timer.start();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray rtf = in.readAll();
    QByteArray saved;
    int same = 0;
    qint64 openAndSaveMs = 0;
    long peakKiB = 0;
    {
        QTextDocument document;
        const RtfReadResult result = readRtf(rtf, document);
        if (!result.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return 1;
        }
        saved = writeRtf(document, {1251, 1});
        openAndSaveMs = timer.elapsed();
        peakKiB = highWaterKiB(); // before the check below holds a second document
        QTextDocument back;
        if (!readRtf(saved, back).ok)
            return 1;
        for (int i = 1; i <= count; ++i) {
            const QUrl name(QStringLiteral("rtf-image-%1").arg(i));
            same += document.resource(QTextDocument::ImageResource, name).toByteArray() ==
                    back.resource(QTextDocument::ImageResource, name).toByteArray();
        }
    }
    std::printf("%d pictures, RTF %.1f MB in, %.1f MB out, %d of %d pictures byte-for-byte equal\n"
                "open + save: %lld ms, peak %.0f MiB (%.2f x the RTF's size)\n",
                count, rtf.size() / 1e6, saved.size() / 1e6, same, count,
                static_cast<long long>(openAndSaveMs), peakKiB / 1024.0,
                peakKiB * 1024.0 / double(rtf.size()));
    return same == count ? 0 : 1;
}
