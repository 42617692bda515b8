#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Conversion between UTF-16 and Windows code pages (1251, 1252, 932 ...). The program's "ANSI
// code page" is a setting; passwords, style names, list paths and plain text go through it.
namespace CodePage {

inline constexpr int DefaultAnsi = 1251;
inline constexpr int Utf8 = 65001;

// The code page in force for this process; set once at start-up from the settings.
int ansi();
void setAnsi(int codePage);

bool isSupported(int codePage);
// Supported, and printable ASCII maps to itself, as in every Windows ANSI code page. Only such
// a code page may be the ANSI code page: the fixed passphrase and the formats' ASCII tags
// must mean the same bytes whatever the setting.
bool isAnsiCandidate(int codePage);

// A character the code page lacks becomes "?". Throws std::invalid_argument for a code page
// this system cannot convert.
QByteArray fromUnicode(QStringView text, int codePage);
// A byte sequence the code page does not define becomes U+FFFD.
QString toUnicode(QByteArrayView bytes, int codePage);

inline QByteArray toAnsi(QStringView text)
{
    return fromUnicode(text, ansi());
}
inline QString fromAnsi(QByteArrayView bytes)
{
    return toUnicode(bytes, ansi());
}

// The key rule: a password becomes the code-page bytes that SHA-1 turns into the RC4 key.
inline QByteArray passphraseBytes(QStringView password, int codePage)
{
    return fromUnicode(password, codePage);
}

} // namespace CodePage
