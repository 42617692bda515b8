#include "platform/codepage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

std::atomic<int> g_ansiCodePage{CodePage::DefaultAnsi};

#ifndef Q_OS_WIN

std::string iconvName(int codePage)
{
    switch (codePage) {
    case CodePage::Utf8:
        return "UTF-8";
    case 10000:
        return "MACINTOSH";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// One conversion descriptor per call: conversions are whole texts, never per character.
class Iconv
{
public:
    Iconv(const std::string &to, const std::string &from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

    // Releases what the converter holds back and returns to its initial state. Some code
    // pages (1255, 1258) keep a base letter back while a combining mark may still follow;
    // without this the last letter of a text, or the one before a bad byte, is lost.
    template <class Appender> void flush(char *buffer, size_t size, Appender append)
    {
        char *dst = buffer;
        size_t dstLeft = size;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        append(buffer, dst);
    }

private:
    iconv_t m_cd;
};

void throwIfInvalid(const Iconv &cd, int codePage)
{
    if (!cd.valid())
        throw std::invalid_argument("unsupported code page " + std::to_string(codePage));
}

#endif

} // namespace

namespace CodePage {

int ansi()
{
    return g_ansiCodePage.load(std::memory_order_relaxed);
}

void setAnsi(int codePage)
{
    g_ansiCodePage.store(codePage, std::memory_order_relaxed);
}

bool isAnsiCandidate(int codePage)
{
    if (!isSupported(codePage))
        return false;
    QByteArray ascii;
    for (char c = 0x20; c < 0x7F; ++c)
        ascii += c;
    return fromUnicode(QString::fromLatin1(ascii), codePage) == ascii;
}

#ifdef Q_OS_WIN

bool isSupported(int codePage)
{
    return IsValidCodePage(static_cast<UINT>(codePage)) != 0;
}

QByteArray fromUnicode(QStringView text, int codePage)
{
    if (!isSupported(codePage))
        throw std::invalid_argument("unsupported code page " + std::to_string(codePage));
    if (text.isEmpty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int n = WideCharToMultiByte(codePage, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray out(n, Qt::Uninitialized);
    const char fallback = '?';
    const bool usesDefault = codePage != Utf8;
    WideCharToMultiByte(codePage, 0, wide, int(text.size()), out.data(), n, usesDefault ? &fallback : nullptr,
                        nullptr);
    return out;
}

QString toUnicode(QByteArrayView bytes, int codePage)
{
    if (!isSupported(codePage))
        throw std::invalid_argument("unsupported code page " + std::to_string(codePage));
    if (bytes.isEmpty())
        return {};
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), reinterpret_cast<wchar_t *>(out.data()),
                        n);
    return out;
}

#else

bool isSupported(int codePage)
{
    if (codePage <= 0)
        return false;
    return Iconv("UTF-16LE", iconvName(codePage)).valid();
}

QByteArray fromUnicode(QStringView text, int codePage)
{
    Iconv cd(iconvName(codePage), "UTF-16LE");
    throwIfInvalid(cd, codePage);
    QByteArray out;
    out.reserve(text.size() * (codePage == Utf8 ? 3 : 1) + 8);
    char buffer[4096];
    auto appendBytes = [&out](const char *from, const char *to) { out.append(from, to - from); };
    auto *in = const_cast<char *>(reinterpret_cast<const char *>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    while (inLeft > 0) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (rc != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // A character the code page lacks (or a lone surrogate) becomes "?": skip its code
        // units, a surrogate pair as one character.
        const auto unit = char16_t(uchar(in[0]) | (uchar(in[1]) << 8));
        size_t skip = 2;
        if (unit >= 0xD800 && unit < 0xDC00 && inLeft >= 4) {
            const auto low = char16_t(uchar(in[2]) | (uchar(in[3]) << 8));
            if (low >= 0xDC00 && low < 0xE000)
                skip = 4;
        }
        cd.flush(buffer, sizeof buffer, appendBytes);
        out.append('?');
        in += skip;
        inLeft -= std::min(skip, inLeft);
    }
    cd.flush(buffer, sizeof buffer, appendBytes);
    return out;
}

QString toUnicode(QByteArrayView bytes, int codePage)
{
    Iconv cd("UTF-16LE", iconvName(codePage));
    throwIfInvalid(cd, codePage);
    QString out;
    out.reserve(bytes.size());
    char16_t buffer[2048];
    auto appendUnits = [&out](const char *from, const char *to) {
        out.append(reinterpret_cast<const QChar *>(from), (to - from) / 2);
    };
    auto *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    while (inLeft > 0) {
        char *dst = reinterpret_cast<char *>(buffer);
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
        out.append(reinterpret_cast<const QChar *>(buffer), (reinterpret_cast<char16_t *>(dst) - buffer));
        if (rc != size_t(-1) || errno == E2BIG)
            continue;
        // An undefined byte, or a sequence cut off at the end, becomes one replacement character.
        cd.flush(reinterpret_cast<char *>(buffer), sizeof buffer, appendUnits);
        out.append(QChar(QChar::ReplacementCharacter));
        ++in;
        --inLeft;
    }
    cd.flush(reinterpret_cast<char *>(buffer), sizeof buffer, appendUnits);
    return out;
}

#endif

} // namespace CodePage
