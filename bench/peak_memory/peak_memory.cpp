// Reads each crafted input in a process of its own and reports the growth of its peak resident
// memory (VmHWM) and the reader's verdict. Run without arguments for all cases.
//   peak_memory [case]
#include "crypto/dcp_rc4.h"
#include "crypto/dcp_sha1.h"
#include "document/doc_container.h"
#include "document/style_block.h"
#include "filecrypt/file_container.h"
#include "richtext/rtf_reader.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTextDocument>
#include <QtEndian>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// Reads the kernel's status file for this process and returns the number on the VmHWM line in KiB.
// It returns -1 when the file cannot be opened or has no such line.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // For a line such as "VmHWM:   123456 kB", mid(6) drops the label, trimmed drops the spaces
    // and the first space-separated field is "123456".
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Takes the bytes by value, so data() works on this function's own array and the caller's stays as
// it was. Each call keys a new cipher object, so no cipher state carries from one call to the
// next.
QByteArray enciphered(const QByteArray &key, QByteArray bytes)
{
    TDCP_rc4 rc4;
    rc4.InitStr(key, Sha1Class);
    rc4.Encrypt(bytes.constData(), bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
}

// The document lives only inside this call, so its memory counts in the peak at its height and is
// freed before the verdict is printed. The verdict is the character count on success or the
// reader's own error text.
QString rtf(const QByteArray &data)
{
    QTextDocument document;
    const RtfReadResult result = readRtf(data, document);
    return result.ok ? QStringLiteral("read, %1 characters").arg(document.characterCount()) : result.error;
}

// A document container whose check block passes and whose style block claims length L.
QString docContainer(std::uint32_t length, int fileBytes)
{
    const QByteArray passphrase("pw");
    // The check block is four fixed bytes followed by twelve '7' characters, sixteen in all,
    // enciphered on its own below.
    QByteArray plain = QByteArray::fromHex("94020000") + QByteArray(12, '7');
    QByteArray block(4, '\0');
    // The claimed length is written low byte first, so 0xFFFFFFF0 becomes F0 FF FF FF, followed by
    // fileBytes bytes of filler.
    qToLittleEndian(length, block.data());
    QByteArray file = QByteArray("CRPDOCv35") + enciphered(passphrase, plain) +
                      enciphered(passphrase, block + QByteArray(fileBytes, 'x'));
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    // The file is read from memory through a QBuffer, and only the reader's status enum is
    // returned as a number.
    return QStringLiteral("status %1").arg(int(readDocContainer(device, passphrase, 1251).status));
}

// A file container whose word count is N, in a file of the given size.
QString fileContainer(std::int32_t count, int fileBytes)
{
    const FileContainerKeys keys{"fixed", "pw"};
    char field[4];
    qToLittleEndian(count, field);
    QByteArray file = FileContainer::versionTag() + enciphered(keys.fixed, QByteArray(field, 4));
    // The filler brings the total to exactly fileBytes. For file-N-fits-16MB the count is
    // 8,388,608 in a file of 16,777,280 bytes, against 0x7FFFFFFF in 1000 bytes for
    // file-N-2G-in-1KB.
    file += QByteArray(fileBytes - file.size(), 'x');
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    TDCP_rc4 cipher;
    return QStringLiteral("status %1").arg(int(readFileContainerHeader(device, cipher, keys).status));
}

// Each entry builds one crafted input and returns a verdict string. The map is ordered by name, so
// the no-argument run visits the cases in that order.
const std::map<QString, std::function<QString()>> Cases = {
    {QStringLiteral("rtf-bin-2GB"), [] { return rtf("{\\rtf1 {\\bin2000000000 x}}"); }},
    {QStringLiteral("rtf-nesting-1M"), [] { return rtf("{\\rtf1 " + QByteArray(1'000'000, '{')); }},
    {QStringLiteral("rtf-picture-65535x65535"),
     [] {
         // A PNG header that claims 65535 by 65535 pixels, shown at the largest size RTF can say.
         return rtf("{\\rtf1 {\\pict\\pngblip\\picw65535\\pich65535\\picwgoal2147483647\\pichgoal2147483647 "
                    "89504e470d0a1a0a0000000d494844520000ffff0000ffff0806000000}}");
     }},
    {QStringLiteral("rtf-picture-16MB-hex"),
     [] { return rtf("{\\rtf1 {\\pict\\pngblip " + QByteArray(16 << 20, 'a') + "}}"); }},
    {QStringLiteral("rtf-16MB-text"), [] { return rtf("{\\rtf1 " + QByteArray(16 << 20, 'a') + "}"); }},
    {QStringLiteral("doc-style-L-4GB-in-1KB"), [] { return docContainer(0xFFFFFFF0u, 1000); }},
    {QStringLiteral("file-N-2G-in-1KB"), [] { return fileContainer(0x7FFFFFFF, 1000); }},
    {QStringLiteral("file-N-fits-16MB"), [] { return fileContainer(8 << 20, (16 << 20) + 64); }},
    {QStringLiteral("style-T-4GB-in-100B"),
     [] {
         DocStyleState state;
         // The body is five fixed bytes followed by 100 zero bytes, 105 in all, and the function's
         // integer result is reported as it is.
         const QByteArray body = QByteArray::fromHex("00ffffffff") + QByteArray(100, '\0');
         return QStringLiteral("result %1").arg(CreateBookMarkStyle(state, body, 1251));
     }},
};

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set unconditionally, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1) {
        const auto found = Cases.find(QString::fromLocal8Bit(argv[1]));
        // An unknown case name exits with 2 and prints nothing.
        if (found == Cases.end())
            return 2;
        // The baseline is taken just before the case runs, so the reported growth leaves out
        // start-up. The second peakKiB() in the printf gives the total high-water mark.
        const long before = peakKiB();
        const QString verdict = found->second();
        std::printf("%-26s peak +%7ld KiB (%ld KiB in all)  %s\n", argv[1], peakKiB() - before, peakKiB(),
                    qPrintable(verdict));
        return 0;
    }
    // Each case runs in its own child process, so one case's high-water mark cannot raise the
    // next. The output is forwarded to this console, the wait has no timeout and the child's exit
    // status is not checked.
    for (const auto &[name, run] : Cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {name});
        child.waitForFinished(-1);
    }
    return 0;
}
