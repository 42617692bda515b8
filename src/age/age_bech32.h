#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Bech32 (BIP 173, not Bech32m) as age spells its keys. age lifts the 90-character limit and
// accepts a string in all lower case or all upper case, never mixed.
namespace AgeBech32 {
struct Decoded
{
    QByteArray hrp;  // lower case
    QByteArray data; // an identity's secret: the caller wipes it
};
// hrp in lower case; upperCase spells the whole string in capitals (identities are).
QByteArray encode(QByteArrayView hrp, QByteArrayView data, bool upperCase = false);
std::optional<Decoded> decode(QByteArrayView text);
} // namespace AgeBech32
