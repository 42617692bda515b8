#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

class QSettings;

// The program's settings store: the registry key on Windows, an INI file under the user's
// configuration folder elsewhere (XDG_CONFIG_HOME is honoured, which is how tests and scripts
// point it at a folder of their own).
namespace SettingsStore {

namespace Keys {
inline const QString QuorvelVersion = QStringLiteral("QuorvelVersion");
inline const QString QuorvelStyle = QStringLiteral("QuorvelStyle");
inline const QString ParamData = QStringLiteral("ParamData");
inline const QString AnsiCodePage = QStringLiteral("AnsiCodePage");
inline const QString FileToolPassphrase = QStringLiteral("FileToolPassphrase");
inline const QString AgeMaxWorkFactor = QStringLiteral("AgeMaxWorkFactor");
inline const QString AutosaveEnabled = QStringLiteral("AutosaveEnabled");
inline const QString AutosaveInterval = QStringLiteral("AutosaveInterval"); // seconds
inline const QString ClipboardClearSeconds = QStringLiteral("ClipboardClearSeconds");
inline const QString FileDialogSize = QStringLiteral("FileDialogSize");
inline const QString FileToolFolders = QStringLiteral("FileToolFolders"); // a group: one per dialog
} // namespace Keys

// The file tool's fixed passphrase; a setting so that it is not a constant of the code.
inline const QString DefaultFileToolPassphrase = QStringLiteral("KelVimrO");

std::unique_ptr<QSettings> open();

// Tests: use this INI file instead of the user's store (empty string: back to the default).
void setLocationOverride(const QString &iniFile);

// The code page for passwords and text: the setting, else the platform default.
int readAnsiCodePage();
QString readFileToolPassphrase();

// The highest scrypt work factor (log2 of its cost) an age file may ask of us when read: 22,
// what age itself accepts, unless a whole number from 1 to 30 is set.
inline constexpr int DefaultAgeMaxWorkFactor = 22;
int readAgeMaxWorkFactor();

// The autosave: on unless switched off; every 30 seconds unless another whole number of seconds
// from 1 on is set.
inline constexpr int DefaultAutosaveInterval = 30;
bool readAutosaveEnabled();
int readAutosaveInterval();
void writeAutosave(bool enabled, int intervalSeconds);

// How long text copied from an encrypted document stays in the clipboard: 30 seconds unless
// another whole number of seconds is set; 0 keeps it until exit.
inline constexpr int DefaultClipboardClearSeconds = 30;
int readClipboardClearSeconds();

// The size of Qt's open and save dialogs: the one the user last gave them, else one where the
// name, size, type and date of a file show whole.
inline constexpr QSize DefaultFileDialogSize(940, 540);
QSize readFileDialogSize();
void writeFileDialogSize(const QSize &size);

// The folder a file tool dialog (named by its field) last showed, while it exists; else the home folder.
QString readFileToolFolder(const QString &dialog);
void writeFileToolFolder(const QString &dialog, const QString &folder);

} // namespace SettingsStore
