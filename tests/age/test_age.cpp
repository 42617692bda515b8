// Our age writer read back by our reader, damage of every kind, keys and the armour's shape.
// (Conformance with other readers: test_age_vectors and test_age_interop.)

#include "age/age_file.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each byte is the low eight bits of one generator output, and the generator is seeded by the
// caller, so a failing row can be reproduced byte for byte.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : data)
        c = char(generator.generate() & 0xFF);
    return data;
}

// Low work factor: these tests are about the format, not scrypt's cost.
AgeEncryptRequest passphraseRequest(bool armored)
{
    AgeEncryptRequest request;
    request.passphrase = QByteArray("correct horse");
    // This 10 is tied to wrongKeys, which sets a decryption limit of 9 to see this file refused
    // for its cost.
    request.workFactor = 10;
    request.armored = armored;
    return request;
}

// Works on copies in memory buffers. Any status other than Ok, or a payload count that differs
// from the input size, ends the whole test run, so callers only ever receive a complete sealed
// file.
QByteArray encrypt(const QByteArray &plain, const AgeEncryptRequest &request)
{
    QByteArray input = plain;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QByteArray sealed;
    QBuffer out(&sealed);
    out.open(QIODevice::WriteOnly);
    const AgeEncryptResult result = encryptAge(in, out, request);
    if (result.status != AgeStatus::Ok || result.payloadBytes != plain.size())
        qFatal("encryption failed");
    return sealed;
}

// Returns the result whatever its status, and hands back everything written before a failure.
// authenticatedFirst relies on this to see which chunks a streaming decryption released.
AgeDecryptResult decrypt(const QByteArray &sealed, const AgeDecryptKeys &keys, QByteArray *plain = nullptr)
{
    QByteArray input = sealed;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QByteArray output;
    QBuffer out(&output);
    out.open(QIODevice::WriteOnly);
    AgeDecryptResult result = decryptAge(in, out, keys);
    if (plain)
        *plain = output;
    return result;
}

// The default matches the passphrase in passphraseRequest, so the two helpers together open each
// other's files.
AgeDecryptKeys passphraseKeys(const QByteArray &passphrase = "correct horse")
{
    AgeDecryptKeys keys;
    keys.passphrase = passphrase;
    return keys;
}

} // namespace

class TestAge : public QObject
{
    Q_OBJECT

private slots:
    // Sizes around the chunk boundary: the last chunk may be full, and only an empty payload
    // has an empty last chunk.
    void roundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<bool>("armored");
        // Every size is run with both key kinds, giving 18 rows.
        const int sizes[] = {0, 1, 47, 48, 65535, 65536, 65537, 3 * 65536, 3 * 65536 + 17};
        int row = 0;
        for (int size : sizes) {
            for (bool keys : {false, true}) {
                // The counter runs across both key kinds, so armour falls on rows 0, 3, 6 and so
                // on. For example, row 0 is size 0 with scrypt and row 3 is size 1 with x25519, so
                // armour is covered with both passphrases and keys.
                const bool armored = (row++ % 3) == 0;
                QTest::addRow("%d %s%s", size, keys ? "x25519" : "scrypt", armored ? " armoured" : "")
                    << size << keys << armored;
            }
        }
    }

    void roundTrip()
    {
        QFETCH(int, size);
        QFETCH(bool, keys);
        QFETCH(bool, armored);
        // The seed is the size, so both rows of one size encrypt the same bytes.
        const QByteArray plain = randomBytes(size, quint32(size));
        AgeEncryptRequest request = passphraseRequest(armored);
        AgeDecryptKeys decryptKeys = passphraseKeys();
        std::optional<AgeIdentity> other;
        if (keys) {
            const auto first = AgeIdentity::generate();
            other = AgeIdentity::generate();
            QVERIFY(first && other);
            // The request is left with recipients only. The keys are cleared so that only the
            // second identity can open the file, not a leftover passphrase.
            request.passphrase.reset();
            request.recipients = {first->recipient(), other->recipient()};
            decryptKeys = {};
            decryptKeys.identities = {*other}; // the second stanza opens
        }
        const QByteArray sealed = encrypt(plain, request);
        // The probe reads its own buffer, so the decryption below still starts at the first byte.
        QBuffer probeIn;
        probeIn.setData(sealed);
        QVERIFY(probeIn.open(QIODevice::ReadOnly));
        QCOMPARE(probeAge(probeIn).armored, armored);
        QByteArray back;
        const AgeDecryptResult result = decrypt(sealed, decryptKeys, &back);
        QCOMPARE(result.status, AgeStatus::Ok);
        QCOMPARE(result.armored, armored);
        // A passphrase file is reported exactly on the scrypt rows.
        QCOMPARE(result.passphraseFile, !keys);
        QVERIFY(back == plain);
    }

    void armourIsCanonical()
    {
        const QByteArray sealed = encrypt(randomBytes(1000, 7), passphraseRequest(true));
        QVERIFY(sealed.startsWith("-----BEGIN AGE ENCRYPTED FILE-----\n"));
        QVERIFY(sealed.endsWith("\n-----END AGE ENCRYPTED FILE-----\n"));
        // Splitting on '\n' leaves an empty piece after the final line end. That piece, then the
        // BEGIN and END lines, are dropped, leaving only the Base64 body.
        QList<QByteArray> lines = sealed.split('\n');
        lines.removeLast(); // after the final line end
        lines = lines.mid(1, lines.size() - 2);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QCOMPARE(lines[i].size(), 64);
        // Every full line is 64 characters. The last is non-empty, no longer, and a multiple of 4,
        // as padded Base64 is.
        QVERIFY(!lines.last().isEmpty() && lines.last().size() <= 64 && lines.last().size() % 4 == 0);
    }

    // RFC 7468's whitespace, vertical tab and form feed included, may stand around the armour,
    // never inside it.
    void armourWhitespace_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("opens");
        QTest::newRow("vertical tab and form feed around")
            << QByteArray("\v\f \t\r\n") << QByteArray("\f\v\n\v") << true;
        QTest::newRow("form feed only before") << QByteArray("\f") << QByteArray() << true;
        QTest::newRow("vertical tab only after") << QByteArray() << QByteArray("\v") << true;
        // The file separator control is not armour whitespace, so a file led by it is not
        // recognised as age at all.
        QTest::newRow("other control before") << QByteArray("\x1c") << QByteArray() << false;
    }
    void armourWhitespace()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, opens);
        QByteArray plain;
        // The extra bytes surround the whole armoured text, BEGIN and END lines included.
        const QByteArray sealed = before + encrypt("spaced out", passphraseRequest(true)) + after;
        QBuffer probeIn;
        probeIn.setData(sealed);
        probeIn.open(QIODevice::ReadOnly);
        QCOMPARE(probeAge(probeIn).isAge, opens);
        QCOMPARE(decrypt(sealed, passphraseKeys(), &plain).status, opens ? AgeStatus::Ok : AgeStatus::NotAge);
        // A refused file writes nothing, so the output stays empty.
        QCOMPARE(plain, opens ? QByteArray("spaced out") : QByteArray());

        // Inside the armour a line break stays a line break and nothing else.
        QByteArray inside = encrypt("spaced out", passphraseRequest(true));
        // The vertical tab goes at the start of the first Base64 line, just after the BEGIN line.
        inside.insert(inside.indexOf('\n') + 1, '\v');
        QCOMPARE(decrypt(inside, passphraseKeys()).status, AgeStatus::ArmorFailure);
    }

    void wrongKeys()
    {
        const QByteArray byPassphrase = encrypt("text", passphraseRequest(false));
        // A passphrase that differs only in the case of one letter must not match.
        QCOMPARE(decrypt(byPassphrase, passphraseKeys("Correct horse")).status, AgeStatus::NoMatch);
        AgeDecryptKeys onlyIdentity;
        onlyIdentity.identities = {*AgeIdentity::generate()};
        // A file sealed with a passphrase offers nothing to an identity, so holding only keys
        // gives no match rather than a header error.
        QCOMPARE(decrypt(byPassphrase, onlyIdentity).status, AgeStatus::NoMatch);
        AgeDecryptKeys lowLimit = passphraseKeys();
        lowLimit.maxWorkFactor = 9;
        // The file's factor of 10 is above the limit of 9, so it is refused before any work rather
        // than tried.
        QCOMPARE(decrypt(byPassphrase, lowLimit).status, AgeStatus::WorkFactorTooHigh);

        // This file is sealed to a freshly generated key that is unrelated to onlyIdentity, so
        // neither that identity nor a passphrase can open it.
        AgeEncryptRequest toKey;
        toKey.recipients = {AgeIdentity::generate()->recipient()};
        QCOMPARE(decrypt(encrypt("text", toKey), onlyIdentity).status, AgeStatus::NoMatch);
        QCOMPARE(decrypt(encrypt("text", toKey), passphraseKeys()).status, AgeStatus::NoMatch);
    }

    // Cut anywhere, an age file never decrypts; flipped anywhere, it fails in the part hit.
    void damage_data()
    {
        QTest::addColumn<bool>("armored");
        QTest::newRow("binary") << false;
        QTest::newRow("armoured") << true;
    }

    void damage()
    {
        QFETCH(bool, armored);
        const QByteArray plain = randomBytes(2 * 65536 + 100, 3);
        const QByteArray sealed = encrypt(plain, passphraseRequest(armored));
        const AgeDecryptKeys keys = passphraseKeys();
        // Every cut from 0 to 300 is tried byte by byte, then steps of 4099 (300, 4399, 8498, …)
        // reach into the payload chunks without a run per byte. A cut is always shorter than the
        // file.
        for (qsizetype cut = 0; cut < sealed.size(); cut += cut < 300 ? 1 : 4099) {
            const AgeStatus status = decrypt(sealed.first(cut), keys).status;
            QVERIFY2(status != AgeStatus::Ok, qPrintable(QString::number(cut)));
        }
        if (armored)
            return; // a flipped armour character is another (or no) Base64 byte: the same paths
        // headerEnd is the first byte of the MAC line. Skipping its four leading characters puts
        // macLine on the MAC's first Base64 character.
        const qsizetype headerEnd = sealed.indexOf("\n---") + 1;
        const qsizetype macLine = headerEnd + 4;
        const struct
        {
            qsizetype at;
            AgeStatus expected;
        } flips[] = {
            {0, AgeStatus::NotAge},
            {30, AgeStatus::HeaderFailure}, // the scrypt line's salt
            {macLine + 2, AgeStatus::HmacFailure},
            {sealed.indexOf('\n', macLine) + 3, AgeStatus::PayloadFailure}, // the nonce
            {sealed.size() - 5, AgeStatus::PayloadFailure},                 // the last tag
        };
        for (const auto &flip : flips) {
            QByteArray bad = sealed;
            // In the header's Base64 a character becomes another Base64 character, so the damage
            // reaches the field rather than the encoding; elsewhere a bit flips.
            if (flip.at > 0 && flip.at < headerEnd + 48)
                bad[flip.at] = bad[flip.at] == 'A' ? 'B' : 'A';
            else
                bad[flip.at] = char(bad[flip.at] ^ 0x01);
            const AgeStatus status = decrypt(bad, keys).status;
            // The salt flip may also surface as no match, since a changed salt derives a key that
            // fails to open the stanza.
            QVERIFY2(status == flip.expected || (flip.at == 30 && status == AgeStatus::NoMatch),
                     qPrintable(QStringLiteral("byte %1: %2").arg(flip.at).arg(ageStatusText(status))));
        }
        // One byte appended after the last chunk is a payload failure, not silently ignored.
        QCOMPARE(decrypt(sealed + 'x', keys).status, AgeStatus::PayloadFailure);
    }

    // For outputs that cannot take bytes back: nothing of a payload that fails at its end, and
    // the whole payload of one that does not.
    void authenticatedFirst_data() { damage_data(); }
    void authenticatedFirst()
    {
        QFETCH(bool, armored);
        const QByteArray plain = randomBytes(2 * 65536 + 100, 4);
        const QByteArray sealed = encrypt(plain, passphraseRequest(armored));
        // The input is taken by value so that the buffer has its own writable copy.
        const auto run = [](QByteArray input, QByteArray &output) {
            QBuffer in(&input);
            in.open(QIODevice::ReadOnly);
            QBuffer out(&output);
            out.open(QIODevice::WriteOnly);
            return decryptAgeAuthenticatedFirst(in, out, passphraseKeys()).status;
        };
        QByteArray output;
        QCOMPARE(run(sealed, output), AgeStatus::Ok);
        QCOMPARE(output, plain);

        // Cut inside the last chunk: decryptAge has written the chunks before it by then.
        const QByteArray cut = sealed.chopped(armored ? 40 : 30);
        QByteArray streamed;
        QVERIFY(decrypt(cut, passphraseKeys(), &streamed).status != AgeStatus::Ok);
        QCOMPARE(streamed, plain.first(2 * 65536));
        output.clear();
        QVERIFY(run(cut, output) != AgeStatus::Ok);
        // The authenticated-first path releases nothing at all from the same cut file.
        QVERIFY(output.isEmpty());
    }

    void keys()
    {
        const auto identity = AgeIdentity::generate();
        QVERIFY(identity);
        const QByteArray text = identity->toString();
        QVERIFY(text.startsWith("AGE-SECRET-KEY-1"));
        const auto back = AgeIdentity::parse(text);
        QVERIFY(back && back->secret.bytes == identity->secret.bytes);
        // The whole key in lower case is accepted.
        QVERIFY(AgeIdentity::parse(text.toLower()));
        QByteArray mixed = text;
        // Lower-casing one character gives mixed case, which must be refused. If that character
        // was not a letter, nothing changed and the check is skipped.
        mixed[20] = char(QChar::toLower(uint(mixed[20])));
        if (mixed != text)
            QVERIFY(!AgeIdentity::parse(mixed));
        QByteArray typo = text;
        // The Q/P swap always changes the character, and a single wrong character must be refused.
        typo[30] = typo[30] == 'Q' ? 'P' : 'Q';
        QVERIFY(!AgeIdentity::parse(typo));

        const QByteArray recipient = identity->recipient().toString();
        QVERIFY(recipient.startsWith("age1"));
        QCOMPARE(AgeRecipient::parse(recipient)->toString(), recipient);
        QVERIFY(!AgeRecipient::parse(text)); // an identity is no recipient
        QVERIFY(!AgeIdentity::parse(recipient));

        QString error;
        const QByteArray file = formatAgeIdentityFile(*identity);
        QCOMPARE(parseAgeIdentities(file, &error).size(), 1);
        QVERIFY(parseAgeIdentities(file + "garbage\n", &error).isEmpty());
        QVERIFY(error.contains(QLatin1String("line 4")));
        // Comment lines, CRLF line ends, blank lines and a missing final line end are all
        // accepted, and a repeated recipient is kept twice.
        QCOMPARE(parseAgeRecipients("# mine\n" + recipient + "\r\n\n" + recipient, &error).size(), 2);
    }

    void files()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.age"));
        // An empty message means the save succeeded.
        QCOMPARE(saveAgeFile(path, QByteArrayView("{\\rtf1 x}"), passphraseRequest(false)), QString());
        const AgeFileRead read = readAgeFile(path, passphraseKeys());
        QCOMPARE(read.result.status, AgeStatus::Ok);
        QCOMPARE(read.payload, QByteArray("{\\rtf1 x}"));
        const AgeFileRead wrong = readAgeFile(path, passphraseKeys("no"));
        QCOMPARE(wrong.result.status, AgeStatus::NoMatch);
        // A failed read leaves no payload behind.
        QVERIFY(wrong.payload.isEmpty());
        QCOMPARE(readAgeFile(dir.filePath(QStringLiteral("missing")), passphraseKeys()).result.status,
                 AgeStatus::ReadError);
    }
};

QTEST_GUILESS_MAIN(TestAge)
#include "test_age.moc"
