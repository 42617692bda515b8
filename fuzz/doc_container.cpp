// libFuzzer target for the document container reader: any file, with a wrong password and
// with the right one, must give a typed outcome, never a crash or an allocation beyond it.
#include "document/doc_container.h"
#include "crypto/dcp_rc4.h"
#include "crypto/dcp_sha1.h"
#include "document/style_block.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray Passphrase = QByteArrayLiteral("fuzz");

// A whole tag and a check block that the passphrase accepts: what follows is read as style
// block and payload, so the fuzzer reaches the code behind the password.
QByteArray acceptedPrefix()
{
    QByteArray prefix("CRPDOCv35");
    QByteArray check = QByteArray::fromHex("94020000") + QByteArray(12, '7');
    TDCP_rc4 rc4;
    rc4.InitStr(Passphrase, Sha1Class);
    rc4.Encrypt(check.constData(), check.data(), std::uint32_t(check.size()));
    return prefix + check;
}

DocReadStatus read(QByteArray file)
{
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    return readDocContainer(device, Passphrase, 1251).status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    read(input);
    static const QByteArray prefix = acceptedPrefix();
    if (read(prefix + input) == DocReadStatus::WrongPassword)
        std::abort(); // the prefix is built to pass the check
    DocStyleState state;
    CreateBookMarkStyle(state, input, 1251);
    return 0;
}
