#pragma once

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

// Generated cases for property tests. Every case has its own seed; a run draws fresh ones, and
// QUORVEL_SEED=<n> replays the single case with seed n. A failed test names the seed of the case
// that failed.
class PropertyCases
{
public:
    explicit PropertyCases(int count)
    {
        bool fixed = false;
        const quint64 seed = qEnvironmentVariable("QUORVEL_SEED").toULongLong(&fixed);
        if (fixed) {
            m_seeds = {seed};
            return;
        }
        for (int i = 0; i < count; ++i)
            m_seeds << QRandomGenerator::system()->generate64();
    }

    // Walks the cases; the generator of the current one is reseeded for each.
    template <typename Case> void run(Case check)
    {
        for (const quint64 seed : m_seeds) {
            s_current = seed;
            QRandomGenerator64 random(seed);
            check(random);
            if (QTest::currentTestFailed())
                return;
        }
        s_current = 0;
    }

    // From cleanup(): names the case that failed.
    static void reportFailure()
    {
        if (QTest::currentTestFailed() && s_current != 0)
            qWarning("failed case: replay with QUORVEL_SEED=%llu",
                     static_cast<unsigned long long>(s_current));
        s_current = 0;
    }

private:
    QList<quint64> m_seeds;
    static inline quint64 s_current = 0;
};

namespace Gen {

inline int between(QRandomGenerator64 &random, int low, int high) // both included
{
    return low + int(random.bounded(quint64(high - low + 1)));
}

inline bool chance(QRandomGenerator64 &random, int percent)
{
    return between(random, 1, 100) <= percent;
}

template <typename T> const T &pick(QRandomGenerator64 &random, const QList<T> &from)
{
    return from[between(random, 0, int(from.size()) - 1)];
}

// Text from several scripts, with characters a code page lacks and RTF's own specials. Never
// a paragraph end, an object mark or a lone surrogate: those are not text of a paragraph.
inline QString text(QRandomGenerator64 &random, int maxLength)
{
    static const QList<QString> alphabets = {
        QStringLiteral("abcxyzABCXYZ0189 .,!?-"),
        QStringLiteral("абвгдеёжзийэюяАБВЁЖЯ"),
        QStringLiteral("αβγδεζλμπωΑΒΓΩάέ"),
        QStringLiteral("ăâîșțčďěňřšťůžłńśźż"),
        QStringLiteral("日本語中文漢字かなカナ한국어"),
        QStringLiteral("مرحباשלום"),
        QStringLiteral("\\{};\t\u2028\u00A0€™©"),
        QStringLiteral("😀🎉𝄞"),
    };
    const QString &alphabet = pick(random, alphabets);
    QString out;
    const int length = between(random, 1, maxLength);
    while (out.size() < length) {
        const int at = between(random, 0, int(alphabet.size()) - 1);
        if (alphabet[at].isHighSurrogate())
            out += alphabet.mid(at, 2);
        else if (!alphabet[at].isLowSurrogate())
            out += alphabet[at];
    }
    return out;
}

// Any Unicode: BMP characters from every block (no surrogates), and some beyond it.
inline QString anyUnicode(QRandomGenerator64 &random, int maxLength)
{
    QString out;
    const int length = between(random, 0, maxLength);
    for (int i = 0; i < length; ++i) {
        char32_t c = 0;
        do {
            c = chance(random, 80) ? char32_t(between(random, 1, 0xFFFD))
                                   : char32_t(between(random, 0x10000, 0x10FFFF));
        } while (c >= 0xD800 && c <= 0xDFFF);
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

inline QByteArray bytes(QRandomGenerator64 &random, int maxLength)
{
    QByteArray out(between(random, 0, maxLength), Qt::Uninitialized);
    for (char &c : out)
        c = char(random.bounded(256));
    return out;
}

} // namespace Gen
