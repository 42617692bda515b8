#include "platform/settings_store.h"

#include "platform/codepage.h"

#include <QSettings>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
QString g_override;
}

namespace SettingsStore {

std::unique_ptr<QSettings> open()
{
    if (!g_override.isEmpty())
        return std::make_unique<QSettings>(g_override, QSettings::IniFormat);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\$VantorQuorvelV35"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvel"),
                                       QStringLiteral("quorvel"));
#endif
}

void setLocationOverride(const QString &iniFile)
{
    g_override = iniFile;
}

int readAnsiCodePage()
{
#ifdef Q_OS_WIN
    const int platformDefault = int(GetACP());
#else
    const int platformDefault = CodePage::DefaultAnsi;
#endif
    bool ok = false;
    const int value = open()->value(Keys::AnsiCodePage, platformDefault).toInt(&ok);
    return ok && CodePage::isAnsiCandidate(value) ? value : platformDefault;
}

QString readFileToolPassphrase()
{
    return open()->value(Keys::FileToolPassphrase, DefaultFileToolPassphrase).toString();
}

} // namespace SettingsStore
