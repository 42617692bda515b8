// gen-password: the editor's password generator, one password a line.

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "crypto/password_generator.h"
#include "crypto/secure_wipe.h"

namespace {

// Upper limit for --count.
constexpr int MaxCount = 1000000;

// A whole number from the option's value, within [low, high]; a usage error otherwise.
int boundedOption(const CommandLine &cl, const QString &name, int low, int high)
{
    // toInt rejects non-numbers and values outside int; for example, "--specials 0" fails because
    // the lowest allowed value is 1, and the message quotes the text as given.
    bool ok = false;
    const int value = cl.value(name).toInt(&ok);
    if (!ok || value < low || value > high)
        throw CliError(ExitUsage, QStringLiteral("--%1 must be a whole number from %2 to %3, not \"%4\"")
                                      .arg(name)
                                      .arg(low)
                                      .arg(high)
                                      .arg(cl.value(name)));
    return value;
}

// The bytes are overwritten before clear(), because clear() alone would not overwrite them.
void wipe(QByteArray &secret)
{
    secureWipe(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace

int runGenPassword(const QStringList &args)
{
    namespace Gen = PasswordGenerator;
    CommandLine cl(
        args,
        QStringLiteral(
            "Prints random passwords, one a line, made as the editor's password generator makes them: "
            "the chosen character sets are shuffled into an alphabet, the password is drawn from it "
            "with repetition, and then special characters take a share of it. Capitals and small "
            "letters leave out J, U and W; the brackets are ( ) { } < > [ ]; the 20 special characters "
            "are ! \" # $ % & \u2018 * + ~ , \u2013 . / : ; ? ^ _ ` (two of them typographic, so the "
            "output is UTF-8). Randomness comes from the operating system.\n"
            "Defaults: length 12, all four sets, 30 % special characters, one password. With no set "
            "chosen nothing is printed and the exit code is 2."),
        QString());
    cl.parser().addOptions({
        {QStringLiteral("length"), QStringLiteral("Characters in each password, 4 to 120 (default 12)."),
         QStringLiteral("n"), QStringLiteral("12")},
        {QStringLiteral("no-upper"), QStringLiteral("Leave out the capitals (A B C ... without J U W).")},
        {QStringLiteral("no-lower"),
         QStringLiteral("Leave out the small letters (a b c ... without j u w).")},
        {QStringLiteral("no-digits"), QStringLiteral("Leave out the digits 0 to 9.")},
        {QStringLiteral("no-brackets"), QStringLiteral("Leave out the brackets ( ) { } < > [ ].")},
        {QStringLiteral("specials"),
         QStringLiteral("Share of special characters in percent of the length, 1 to 100 (default 30); "
                        "the count is rounded to the nearest whole number, halves to even. From about "
                        "three quarters on, the password starts with them."),
         QStringLiteral("percent"), QStringLiteral("30")},
        {QStringLiteral("no-specials"), QStringLiteral("No special characters (not with --specials).")},
        {QStringLiteral("count"),
         QStringLiteral("How many passwords to print, 1 to %1 (default 1).").arg(MaxCount),
         QStringLiteral("k"), QStringLiteral("1")},
    });
    if (!cl.parse(0, 0))
        return ExitSuccess;
    // --specials and --no-specials are mutually exclusive.
    if (cl.isSet(QStringLiteral("specials")) && cl.isSet(QStringLiteral("no-specials")))
        throw CliError(ExitUsage, QStringLiteral("give either --specials or --no-specials, not both"));

    Gen::Options options;
    // Each set is on unless its --no- flag is given.
    options.capitals = !cl.isSet(QStringLiteral("no-upper"));
    options.smallLetters = !cl.isSet(QStringLiteral("no-lower"));
    options.digits = !cl.isSet(QStringLiteral("no-digits"));
    options.brackets = !cl.isSet(QStringLiteral("no-brackets"));
    options.specials = !cl.isSet(QStringLiteral("no-specials"));
    // The percentage is parsed and range-checked even with --no-specials; its default of 30 then
    // simply goes unused.
    options.specialPercent = boundedOption(cl, QStringLiteral("specials"), 1, 100);
    const int length = boundedOption(cl, QStringLiteral("length"), Gen::MinLength, Gen::MaxLength);
    const int count = boundedOption(cl, QStringLiteral("count"), 1, MaxCount);
    // Special characters alone cannot form a password; at least one of the four base sets must be
    // on.
    if (!options.capitals && !options.smallLetters && !options.digits && !options.brackets)
        throw CliError(ExitUsage,
                       QStringLiteral("no character set left to draw from; drop one of --no-upper, "
                                      "--no-lower, --no-digits, --no-brackets"));

    Gen::SystemRandomSource random;
    QByteArray out;
    // Writing out every 64 KiB keeps the buffer small; a million 12-character passwords with
    // newlines would otherwise hold 13,000,000 bytes of secrets at once.
    constexpr qsizetype FlushBytes = 64 * 1024;
    try {
        for (int i = 0; i < count; ++i) {
            // An empty result becomes a usage error, and the catch below wipes whatever is still
            // buffered.
            std::optional<QString> password = Gen::generate(options, length, random);
            if (!password)
                throw CliError(ExitUsage, QStringLiteral("no password could be drawn"));
            out += password->toUtf8();
            out += '\n';
            // The QString's characters are overwritten once its UTF-8 copy is in the buffer.
            password->fill(QLatin1Char('\0'));
            // Each full chunk is written and then wiped, so printed passwords do not stay in
            // memory.
            if (out.size() >= FlushBytes) {
                writeStdout(out);
                wipe(out);
            }
        }
        writeStdout(out);
    } catch (...) {
        wipe(out);
        throw;
    }
    // The last chunk is wiped after its final write.
    wipe(out);
    return ExitSuccess;
}
