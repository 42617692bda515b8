/*
 * Opens the program's settings and reads or writes each value, checking what it reads. Each call
 * opens a fresh QSettings from open(), so nothing is kept between calls. setLocationOverride()
 * sends every later call to a given INI file instead of the platform's store.
 */
#include "platform/settings_store.h"

#include "platform/codepage.h"

#include <QDir>
#include <QFileInfo>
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
    // A non-empty override wins on every platform.
    if (!g_override.isEmpty())
        return std::make_unique<QSettings>(g_override, QSettings::IniFormat);
#ifdef Q_OS_WIN
    // On Windows the values live under this key of the current user's registry.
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
    // The system's current ANSI code page is used when no valid value is stored.
    const int platformDefault = int(GetACP());
#else
    const int platformDefault = CodePage::DefaultAnsi;
#endif
    bool ok = false;
    const int value = open()->value(Keys::AnsiCodePage, platformDefault).toInt(&ok);
    // A stored value is used only if it is a number that CodePage accepts.
    return ok && CodePage::isAnsiCandidate(value) ? value : platformDefault;
}

QString readFileToolPassphrase()
{
    return open()->value(Keys::FileToolPassphrase, DefaultFileToolPassphrase).toString();
}

int readAgeMaxWorkFactor()
{
    bool ok = false;
    const int value = open()->value(Keys::AgeMaxWorkFactor, DefaultAgeMaxWorkFactor).toInt(&ok);
    // Outside 1 to 30, or when not a number, the stored value is ignored: 0 and 31 both give the
    // default.
    return ok && value >= 1 && value <= 30 ? value : DefaultAgeMaxWorkFactor;
}

bool readAutosaveEnabled()
{
    return open()->value(Keys::AutosaveEnabled, true).toBool();
}

int readAutosaveInterval()
{
    bool ok = false;
    const int value = open()->value(Keys::AutosaveInterval, DefaultAutosaveInterval).toInt(&ok);
    // The interval must be at least 1; 0 or text gives the default.
    return ok && value >= 1 ? value : DefaultAutosaveInterval;
}

void writeAutosave(bool enabled, int intervalSeconds)
{
    // One QSettings instance writes both values together.
    const std::unique_ptr<QSettings> settings = open();
    settings->setValue(Keys::AutosaveEnabled, enabled);
    settings->setValue(Keys::AutosaveInterval, intervalSeconds);
}

int readClipboardClearSeconds()
{
    bool ok = false;
    const int value = open()->value(Keys::ClipboardClearSeconds, DefaultClipboardClearSeconds).toInt(&ok);
    // Unlike the autosave interval, 0 is accepted here.
    return ok && value >= 0 ? value : DefaultClipboardClearSeconds;
}

QSize readFileDialogSize()
{
    const QVariant value = open()->value(Keys::FileDialogSize);
    // Only a value stored as a QSize counts; anything else becomes an empty size and fails the
    // bounds below.
    const QSize size = value.typeId() == QMetaType::QSize ? value.toSize() : QSize();
    // A damaged or absurd record would leave the dialog unusable.
    if (size.width() < 200 || size.height() < 150 || size.width() > 20000 || size.height() > 20000)
        return DefaultFileDialogSize;
    return size;
}

void writeFileDialogSize(const QSize &size)
{
    open()->setValue(Keys::FileDialogSize, size);
}

QString readFileToolFolder(const QString &dialog)
{
    // Each dialog keeps its own folder under a subkey of FileToolFolders, named by the dialog
    // argument.
    const QString folder = open()->value(Keys::FileToolFolders + QLatin1Char('/') + dialog).toString();
    // A folder that no longer exists, or was never stored, falls back to the home folder.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

void writeFileToolFolder(const QString &dialog, const QString &folder)
{
    open()->setValue(Keys::FileToolFolders + QLatin1Char('/') + dialog, folder);
}

} // namespace SettingsStore
