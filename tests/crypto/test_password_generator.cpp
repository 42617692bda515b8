/*
 * Tests the password generator's rounding of the special-character count and the order of its
 * random draws. Most tests drive generate with ScriptedSource, which answers from a script and
 * records every bound it is asked for, so a test can check the password and the sequence of draws
 * together. The last test runs the system source over many passwords and checks the character
 * counts with a chi-square sum.
 */
#include "crypto/password_generator.h"

#include <QHash>
#include <QTest>

#include <deque>

using namespace PasswordGenerator;

namespace {

// Answers with the queued positions, then with 0; every answer must lie within its bound.
class ScriptedSource : public RandomSource
{
public:
    // With the default empty script every draw answers 0, so each choice takes the first position
    // it is offered.
    explicit ScriptedSource(std::deque<int> script = {}) : m_script(std::move(script)) {}

    // The bound is recorded before the answer is checked, so bounds keeps every call in order. A
    // scripted value outside [0, n) stops the whole run through qFatal instead of feeding generate
    // a value that no real source could return.
    int bounded(int n) override
    {
        bounds.append(n);
        int value = 0;
        if (!m_script.empty()) {
            value = m_script.front();
            m_script.pop_front();
        }
        if (value < 0 || value >= n)
            qFatal("scripted position out of range");
        return value;
    }

    // Every bound passed to bounded, in call order; tests compare the whole list or a tail of it.
    QList<int> bounds;

private:
    std::deque<int> m_script;
};

// Sums (observed - expected)^2 / expected over the alphabet's characters; absent ones count as 0
// through value(), and characters outside the alphabet are ignored. Example: total 100 over 4
// characters gives expected 25, and counts 30, 20, 25, 25 give 1 + 1 + 0 + 0 = 2.
double chiSquare(const QHash<QChar, int> &counts, const QString &alphabet, int total)
{
    const double expected = double(total) / alphabet.size();
    double sum = 0;
    for (const QChar c : alphabet) {
        const double d = counts.value(c) - expected;
        sum += d * d / expected;
    }
    return sum;
}

} // namespace

class TestPasswordGenerator : public QObject
{
    Q_OBJECT

private slots:
    // Each count is percent x length / 100 with halves going to the even neighbour: 2.5 gives 2,
    // 3.5 gives 4, 1.5 gives 2, 0.5 gives 0. Other values round to nearest, so 30% of 12 = 3.6
    // gives 4.
    void specialCountRoundsHalvesToEven_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::newRow("defaults") << 30 << 12 << 4;
        QTest::newRow("2.5 down") << 25 << 10 << 2;
        QTest::newRow("3.5 up") << 35 << 10 << 4;
        QTest::newRow("75 of 12") << 75 << 12 << 9;
        QTest::newRow("80 of 12") << 80 << 12 << 10;
        QTest::newRow("all") << 100 << 4 << 4;
        QTest::newRow("none") << 1 << 4 << 0;
        QTest::newRow("0.5 down") << 5 << 10 << 0;
        QTest::newRow("1.5 up") << 15 << 10 << 2;
    }

    void specialCountRoundsHalvesToEven()
    {
        QFETCH(int, percent);
        QFETCH(int, length);
        QFETCH(int, count);
        QCOMPARE(specialCount(percent, length), count);
    }

    // Shuffle, draw, specials: each choice is one uniform draw among the positions concerned.
    void stagesDrawInOrder()
    {
        Options digitsOnly{false, false, true, false, false, 30};
        // Shuffle picks 9, 0, 0 ... so the alphabet is "9012345678"; the draw then picks 0..4.
        ScriptedSource source({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4});
        QCOMPARE(generate(digitsOnly, 5, source), QStringLiteral("90123"));
        // Ten bounds falling from 10 to 1 shuffle the ten digits, and five bounds of 10 draw the
        // five characters. No bound follows them, so these options make no special-character
        // draws.
        QCOMPARE(source.bounds, (QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 10, 10, 10, 10, 10}));
    }

    void specialsLeadFromThreeQuartersOn()
    {
        Options options;
        options.specialPercent = 80;
        ScriptedSource source;
        // 80% of 12 rounds to 10 specials; with every answer 0 they fill the first ten places.
        const QString password = *generate(options, 12, source);
        QCOMPARE(password, QString(10, QLatin1Char('!')) + QStringLiteral("AA"));
    }

    // Below three quarters the specials overwrite random places, which may repeat.
    void specialsOverwriteBelowThreeQuarters()
    {
        Options options;
        options.specialPercent = 75;
        ScriptedSource source;
        const QString password = *generate(options, 12, source);
        QCOMPARE(password, QStringLiteral("!") + QString(11, QLatin1Char('A')));
        // The tail holds nine draws bounded by 20 and nine bounded by 12, the password length. 75%
        // of 12 is 9 specials, and all nine answers are 0, so every special lands on place 0 and
        // only one '!' remains.
        QCOMPARE(source.bounds.mid(source.bounds.size() - 18), QList<int>(9, 20) + QList<int>(9, 12));
    }

    void noSpecialsWhenTheShareRoundsToNothing()
    {
        Options options;
        options.specialPercent = 1;
        ScriptedSource source;
        // 1% of 4 is 0.04, which rounds to 0, so only the four drawn characters remain.
        QCOMPARE(generate(options, 4, source), QStringLiteral("AAAA"));
    }

    void noSetGivesNoPassword()
    {
        ScriptedSource source;
        // With none of the four character sets enabled, generate returns an empty optional instead
        // of a password.
        QVERIFY(!generate(Options{false, false, false, false, true, 30}, 12, source).has_value());
    }

    // With the system's generator every character of the alphabet turns up as often as chance says,
    // and the letters the sets leave out never do. The bounds are far beyond any honest deviation.
    void systemSourceIsUniform()
    {
        SystemRandomSource random;
        const QString alphabet = Capitals + SmallLetters + Digits + Brackets;
        QHash<QChar, int> counts;
        const int passwords = 4000;
        const int length = 60;
        for (int i = 0; i < passwords; ++i) {
            const QString password =
                generate(Options{true, true, true, true, false, 30}, length, random).value();
            for (const QChar c : password)
                ++counts[c];
        }
        // 4000 passwords of 60 characters give 240,000 characters, so every character of the
        // alphabet is expected to appear.
        QCOMPARE(counts.size(), alphabet.size());
        for (const QChar c : QStringLiteral("JUWjuw"))
            QVERIFY(!counts.contains(c));
        QVERIFY2(chiSquare(counts, alphabet, passwords * length) < 200, "alphabet not uniform");

        QHash<QChar, int> specials;
        for (int i = 0; i < 1000; ++i) {
            const QString password =
                generate(Options{true, true, true, true, true, 100}, 120, random).value();
            for (const QChar c : password)
                ++specials[c];
        }
        // With the percent at 100 every character is special, so all of Specials must appear
        // across 120,000 characters.
        QCOMPARE(specials.size(), Specials.size());
        QVERIFY2(chiSquare(specials, Specials, 1000 * 120) < 120, "specials not uniform");
    }
};

QTEST_APPLESS_MAIN(TestPasswordGenerator)
#include "test_password_generator.moc"
