// Code-page conversion of text with characters the code page lacks, against the reference run
// beside it: one iconv call over the text that restarts after every character it cannot
// convert (how the conversion worked before characters were looked up in a table). Compare the
// items_per_second of a pair: ours / reference is the speed-up.
#include "platform/codepage.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {

QByteArray referenceFromUnicode(QStringView text, const char *name)
{
    iconv_t cd = iconv_open(name, "UTF-16LE");
    QByteArray out;
    out.reserve(text.size() + 8);
    char buffer[4096];
    auto *in = const_cast<char *>(reinterpret_cast<const char *>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    const auto flush = [&] {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
    };
    while (inLeft > 0) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (rc != size_t(-1) || errno == E2BIG)
            continue;
        const auto unit = char16_t(uchar(in[0]) | (uchar(in[1]) << 8));
        size_t skip = 2;
        if (unit >= 0xD800 && unit < 0xDC00 && inLeft >= 4)
            skip = 4;
        flush();
        out.append('?');
        in += skip;
        inLeft -= std::min(skip, inLeft);
    }
    flush();
    iconv_close(cd);
    return out;
}

// 1 M characters: all CJK (none in 1251), or Russian prose with one CJK character in eight.
QString sample(bool mixed)
{
    QString text;
    text.reserve(1 << 20);
    const QString russian = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ");
    for (int i = 0; i < (1 << 20); ++i) {
        if (!mixed || i % 8 == 0)
            text += QChar(0x4E00 + (i * 37) % 20000);
        else
            text += russian[i % russian.size()];
    }
    return text;
}

void run(benchmark::State &state, bool ours, bool mixed)
{
    const QString text = sample(mixed);
    if (referenceFromUnicode(text, "CP1251") != CodePage::fromUnicode(text, 1251)) {
        state.SkipWithError("the two conversions differ");
        return;
    }
    for (auto _ : state) {
        const QByteArray bytes =
            ours ? CodePage::fromUnicode(text, 1251) : referenceFromUnicode(text, "CP1251");
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * text.size());
}

void CjkTo1251Ours(benchmark::State &state)
{
    run(state, true, false);
}
void CjkTo1251Reference(benchmark::State &state)
{
    run(state, false, false);
}
void MixedTo1251Ours(benchmark::State &state)
{
    run(state, true, true);
}
void MixedTo1251Reference(benchmark::State &state)
{
    run(state, false, true);
}

} // namespace

BENCHMARK(CjkTo1251Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(CjkTo1251Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(MixedTo1251Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(MixedTo1251Reference)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
