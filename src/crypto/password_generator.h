#pragma once

#include <QString>

#include <optional>

// Random passwords from chosen character sets, with an optional share of special characters.
namespace PasswordGenerator {

// The fixed sets. Capitals and small letters lack J, U and W; the specials hold two typographic
// characters (U+2018, U+2013) where an ASCII apostrophe and hyphen might be expected.
inline const QString Capitals = QStringLiteral("ABCDEFGHIKLMNOPQRSTVXYZ");
inline const QString SmallLetters = QStringLiteral("abcdefghiklmnopqrstvxyz");
inline const QString Digits = QStringLiteral("0123456789");
inline const QString Brackets = QStringLiteral("(){}<>[]");
inline const QString Specials = QStringLiteral("!\"#$%&\u2018*+~,\u2013./:;?^_`");

inline constexpr int MinLength = 4;
inline constexpr int MaxLength = 120;

struct Options
{
    bool capitals = true;
    bool smallLetters = true;
    bool digits = true;
    bool brackets = true;
    bool specials = true;
    int specialPercent = 30; // 1 to 100
};

// Uniform choices among n positions, 0 to n - 1.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual int bounded(int n) = 0;
};

// The operating system's generator: passwords must not be guessable from a clock.
class SystemRandomSource : public RandomSource
{
public:
    int bounded(int n) override;
};

// How many special characters a password of the given length gets: percent × length / 100,
// rounded to the nearest integer with halves to even.
int specialCount(int percent, int length);

// The password: the chosen sets shuffled into an alphabet, length characters drawn from it with
// repetition, then the specials. Empty when no set is chosen.
std::optional<QString> generate(const Options &options, int length, RandomSource &random);

} // namespace PasswordGenerator
