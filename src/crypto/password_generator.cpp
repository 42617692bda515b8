#include "crypto/password_generator.h"

#include <QRandomGenerator>

namespace PasswordGenerator {

int SystemRandomSource::bounded(int n)
{
    return int(QRandomGenerator::system()->bounded(quint32(n)));
}

int specialCount(int percent, int length)
{
    const int scaled = percent * length;
    const int whole = scaled / 100;
    const int rest = scaled % 100;
    if (rest > 50 || (rest == 50 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

std::optional<QString> generate(const Options &options, int length, RandomSource &random)
{
    QString pool;
    if (options.capitals)
        pool += Capitals;
    if (options.smallLetters)
        pool += SmallLetters;
    if (options.digits)
        pool += Digits;
    if (options.brackets)
        pool += Brackets;
    if (pool.isEmpty() || length <= 0)
        return std::nullopt;

    // The alphabet: every character of the pool once, in random order.
    QString mixed;
    mixed.reserve(pool.size());
    while (!pool.isEmpty()) {
        const int at = random.bounded(int(pool.size()));
        mixed.append(pool[at]);
        pool.remove(at, 1);
    }

    QString result;
    result.reserve(length);
    while (result.size() < length)
        result.append(mixed[random.bounded(int(mixed.size()))]);

    if (!options.specials)
        return result;
    const int n = specialCount(options.specialPercent, length);
    if (n == 0)
        return result;
    QString drawn;
    for (int i = 0; i < n; ++i)
        drawn.append(Specials[random.bounded(int(Specials.size()))]);
    // Three quarters or more: the specials lead; fewer: they overwrite random places, which may
    // repeat, so fewer than n can remain.
    if (double(length) / n <= 1.33)
        return drawn + result.left(length - n);
    for (const QChar special : drawn)
        result[random.bounded(length)] = special;
    return result;
}

} // namespace PasswordGenerator
