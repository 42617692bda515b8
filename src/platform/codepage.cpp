#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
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

// What each UTF-16 code unit becomes in one code page, learnt the first time the unit is met
// by converting it alone. A character the code page lacks then costs a table look-up instead
// of a failed iconv call and a restart (6 us each), and a character that is one byte alone is
// written without iconv at all. Those are context-free in every code page iconv offers for
// Windows numbers; whatever is not (double-byte characters, decompositions, surrogate pairs)
// still goes to iconv, in runs.
class UnitTable
{
public:
    enum Kind : quint16
    {
        Unknown = 0,
        Missing = 1 << 8,
        Complex = 2 << 8,
        Byte = 3 << 8, // the low byte holds it
    };

    static UnitTable &forCodePage(int codePage)
    {
        static std::mutex mutex;
        static std::map<int, std::unique_ptr<UnitTable>> tables;
        const std::lock_guard lock(mutex);
        std::unique_ptr<UnitTable> &slot = tables[codePage];
        if (!slot)
            slot = std::make_unique<UnitTable>();
        return *slot;
    }

    // Threads may learn the same unit at once; they store the same value.
    quint16 entry(char16_t unit, iconv_t cd)
    {
        quint16 value = m_entries[unit].load(std::memory_order_relaxed);
        if (value == Unknown) {
            value = learn(unit, cd);
            m_entries[unit].store(value, std::memory_order_relaxed);
        }
        return value;
    }

private:
    static quint16 learn(char16_t unit, iconv_t cd)
    {
        if (unit >= 0xD800 && unit < 0xE000)
            return Complex;
        char in[2] = {char(unit & 0xFF), char(unit >> 8)};
        char out[16];
        char *src = in;
        char *dst = out;
        size_t srcLeft = 2;
        size_t dstLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const bool failed = rc == size_t(-1) && errno == EILSEQ;
        const bool done = rc != size_t(-1) && iconv(cd, nullptr, nullptr, &dst, &dstLeft) != size_t(-1);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (failed)
            return Missing;
        if (done && dst - out == 1)
            return quint16(Byte | uchar(out[0]));
        return Complex;
    }

    std::array<std::atomic<quint16>, 0x10000> m_entries{};
};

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

namespace {

// The old way for a run of units the table cannot write alone: iconv, with "?" for what fails.
void convertRun(const Iconv &cd, QStringView run, QByteArray &out)
{
    char buffer[4096];
    auto appendBytes = [&out](const char *from, const char *to) { out.append(from, to - from); };
    auto *in = const_cast<char *>(reinterpret_cast<const char *>(run.utf16()));
    size_t inLeft = size_t(run.size()) * 2;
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
        const_cast<Iconv &>(cd).flush(buffer, sizeof buffer, appendBytes);
        out.append('?');
        in += skip;
        inLeft -= std::min(skip, inLeft);
    }
    const_cast<Iconv &>(cd).flush(buffer, sizeof buffer, appendBytes);
}

} // namespace

QByteArray fromUnicode(QStringView text, int codePage)
{
    Iconv cd(iconvName(codePage), "UTF-16LE");
    throwIfInvalid(cd, codePage);
    UnitTable &table = UnitTable::forCodePage(codePage);
    QByteArray out;
    out.reserve(text.size() * (codePage == Utf8 ? 3 : 1) + 8);
    qsizetype runStart = -1; // units from here on wait for iconv
    const auto endRun = [&](qsizetype end) {
        if (runStart >= 0)
            convertRun(cd, text.sliced(runStart, end - runStart), out);
        runStart = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint16 entry = table.entry(text[i].unicode(), cd.get());
        const quint16 kind = entry & 0xFF00;
        if (kind == UnitTable::Complex) {
            if (runStart < 0)
                runStart = i;
            continue;
        }
        endRun(i);
        if (kind == UnitTable::Byte)
            out.append(char(entry & 0xFF));
        else
            out.append('?');
    }
    endRun(text.size());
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
