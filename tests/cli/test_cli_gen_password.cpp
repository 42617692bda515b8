/*
 * Runs the CLI's gen-password command and checks what it prints, one password per line. The first
 * test checks each password's length, count and alphabet, and where the specials must stand. A
 * second test checks the letter sets over a large sample. A third checks that each bad option
 * exits with code 2 and names the option. The alphabets come from PasswordGenerator's public
 * strings, so the expectations follow whatever those hold.
 */
#include "crypto/password_generator.h"
#include "support/cli_runner.h"

#include <QSet>

namespace {

// The four sets that --no-upper, --no-lower, --no-digits and --no-brackets remove. Specials stay
// out because some rows check them apart, at the front.
const QString AllSets = PasswordGenerator::Capitals + PasswordGenerator::SmallLetters +
                        PasswordGenerator::Digits + PasswordGenerator::Brackets;

// Splits standard output on line feeds and drops the empty piece after the final one, so "a\nb\n"
// gives two passwords and empty output gives none.
QStringList passwordsOf(const QByteArray &out)
{
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Options written as one line of space-separated words.
QStringList options(const char *words)
{
    // SkipEmptyParts makes options("") an empty list, which the defaults row uses.
    return QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// True when every character of text is in alphabet; an empty text is true.
bool allIn(QStringView text, const QString &alphabet)
{
    for (const QChar c : text)
        if (!alphabet.contains(c))
            return false;
    return true;
}

} // namespace

class TestCliGenPassword : public QObject
{
    Q_OBJECT

private slots:
    // Each row: the options, the password length, how many, the characters a password may hold,
    // and how many leading characters must be specials (the rest coming from the sets).
    void passwords_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("alphabet");
        QTest::addColumn<int>("leadingSpecials");
        const QString specials = PasswordGenerator::Specials;
        // Defaults: one password of 12 characters, drawn from every set and the specials.
        QTest::newRow("defaults") << options("") << 12 << 1 << AllSets + specials << 0;
        QTest::newRow("digits only")
            << options("--no-upper --no-lower --no-brackets --no-specials --length 40 --count 5") << 40 << 5
            << PasswordGenerator::Digits << 0;
        QTest::newRow("brackets and small letters, no specials")
            << options("--no-upper --no-digits --no-specials --count 7") << 12 << 7
            << PasswordGenerator::SmallLetters + PasswordGenerator::Brackets << 0;
        // At 100 % all four characters are specials, so the rest checked against the alphabet is
        // empty.
        QTest::newRow("shortest, all specials")
            << options("--length 4 --specials 100 --count 3") << 4 << 3 << specials << 4;
        // This row gets no specials, so twenty passwords must come wholly from the sets.
        QTest::newRow("1 % of 4 is no special")
            << options("--length 4 --specials 1 --count 20") << 4 << 20 << AllSets << 0;
        // 80 % of 12 is 10: from three quarters on the specials lead and the sets fill the rest.
        QTest::newRow("80 % leads with specials")
            << options("--specials 80 --no-upper --no-lower --no-brackets --count 10") << 12 << 10
            << PasswordGenerator::Digits << 10;
        // 120 is the longest length accepted; 121 is a usage error below.
        QTest::newRow("longest") << options("--length 120 --count 3") << 120 << 3 << AllSets + specials << 0;
    }
    void passwords()
    {
        QFETCH(QStringList, args);
        QFETCH(int, length);
        QFETCH(int, count);
        QFETCH(QString, alphabet);
        QFETCH(int, leadingSpecials);
        CliRunner cli;
        const auto r = cli.run(QStringList{QStringLiteral("gen-password")} + args);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        const QStringList passwords = passwordsOf(r.out);
        QCOMPARE(passwords.size(), count);
        for (const QString &password : passwords) {
            QCOMPARE(password.size(), length);
            // When leading specials are required, they and the rest are checked apart. Otherwise
            // every character is checked against the row's alphabet.
            if (leadingSpecials > 0) {
                QVERIFY2(allIn(QStringView(password).left(leadingSpecials), PasswordGenerator::Specials),
                         qPrintable(password));
                QVERIFY2(allIn(QStringView(password).mid(leadingSpecials), alphabet), qPrintable(password));
            } else {
                QVERIFY2(allIn(password, alphabet), qPrintable(password));
            }
        }
    }

    // Many letters: never J, U or W in either case, both cases drawn, and no password repeats.
    void lettersLackJuwAndVary()
    {
        CliRunner cli;
        const auto r = cli.run({QStringLiteral("gen-password"), QStringLiteral("--no-digits"),
                                QStringLiteral("--no-brackets"), QStringLiteral("--no-specials"),
                                QStringLiteral("--length"), QStringLiteral("120"), QStringLiteral("--count"),
                                QStringLiteral("200")});
        QCOMPARE(r.exitCode, 0);
        const QStringList passwords = passwordsOf(r.out);
        QCOMPARE(passwords.size(), 200);
        // Building a set from the list gives 200 distinct passwords only if none repeat.
        QCOMPARE(QSet<QString>(passwords.begin(), passwords.end()).size(), 200);
        const QString all = passwords.join(QString());
        for (const QChar c : QStringLiteral("JUWjuw"))
            QVERIFY2(!all.contains(c), qPrintable(QString(c)));
        // 200 × 120 = 24000 letters, in which all 46 must appear at least once.
        QCOMPARE(QSet<QChar>(all.begin(), all.end()).size(), 46); // every one of the 23 + 23 letters
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        // The specials are left on here, yet the command still fails, naming "character set".
        QTest::newRow("no set") << options("--no-upper --no-lower --no-digits --no-brackets")
                                << QByteArray("character set");
        // --specials and --no-specials in one call are refused, and the message names
        // --no-specials.
        QTest::newRow("specials twice")
            << options("--specials 40 --no-specials") << QByteArray("--no-specials");
        QTest::newRow("length 3") << options("--length 3") << QByteArray("--length");
        QTest::newRow("length 121") << options("--length 121") << QByteArray("--length");
        // "12x" is refused even though it begins with digits.
        QTest::newRow("length not a number") << options("--length 12x") << QByteArray("--length");
        QTest::newRow("percent 0") << options("--specials 0") << QByteArray("--specials");
        QTest::newRow("percent 101") << options("--specials 101") << QByteArray("--specials");
        QTest::newRow("count 0") << options("--count 0") << QByteArray("--count");
        // A positional argument is refused and named.
        QTest::newRow("an argument") << options("extra") << QByteArray("extra");
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        CliRunner cli;
        const auto r = cli.run(QStringList{QStringLiteral("gen-password")} + args);
        // Every usage error exits 2 with nothing on standard output, and the message names the
        // option.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(message), r.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliGenPassword)
#include "test_cli_gen_password.moc"
