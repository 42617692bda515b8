// Reading the settings at creation, writing them back at close, and erasing them.
#include "shell/viewtext.h"

#include "dialogs/dialog_placement.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "shell/themes.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <optional>

namespace {

const QString VersionWarning =
    QStringLiteral("Версия программы и конфигурации не совпадают.\rСтартовая конфигурация будет изменена.");
const QString DataError =
    QStringLiteral("Ошибка данных конфигурации. Данные будут сброшены и обновлены\rпри закрытии программы.");

// Empty when the store lacks the value or holds it as another kind.
std::optional<int> readInteger(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray || !ok)
        return std::nullopt;
    return number;
}

// A missing text reads as empty.
std::optional<QString> readText(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QByteArray)
        return std::nullopt;
    return value.toString();
}

} // namespace

void TFmViewText::ReadSettings()
{
    const std::unique_ptr<QSettings> settings = SettingsStore::open();
    // The store holds the program's own additions too; only the three values make the key.
    const bool keyExists = settings->contains(SettingsStore::Keys::QuorvelVersion) ||
                           settings->contains(SettingsStore::Keys::QuorvelStyle) ||
                           settings->contains(SettingsStore::Keys::ParamData);
    if (!keyExists) {
        recordGeometry();
        return;
    }
    if (!readSettingsValues(*settings))
        m_prompts->warning(DataError);
}

// False when a value is missing or damaged; what was applied before it stays.
bool TFmViewText::readSettingsValues(QSettings &settings)
{
    const std::optional<int> version = readInteger(settings, SettingsStore::Keys::QuorvelVersion);
    if (!version)
        return false;
    if (*version != SettingsVersion) {
        m_prompts->warning(VersionWarning);
        recordGeometry();
        return true;
    }

    const std::optional<QString> style = readText(settings, SettingsStore::Keys::QuorvelStyle);
    if (!style)
        return false;
    // A name that no theme bears leaves the current one, without a word.
    if (!style->isEmpty())
        Themes::apply(*style);

    const QVariant data = settings.value(SettingsStore::Keys::ParamData);
    if (data.isValid()) {
        if (data.typeId() != QMetaType::QByteArray || data.toByteArray().size() > TEditPropertis::Size)
            return false;
        EditPropertis.readFrom(data.toByteArray());
    }

    const QRect stored(EditPropertis.MLeft(), EditPropertis.MTop(), EditPropertis.MWidth(),
                       EditPropertis.MHeight());
    if (geometryUsable(stored)) {
        move(stored.topLeft());
        resize(stored.size());
    } else {
        // A record without a usable place would shrink the window to nothing or hide it.
        applyDesignedGeometry();
    }

    MenuShowPassword->setChecked(EditPropertis.OpenWinPassword());
    actions.ActOnOffCript->setData(EditPropertis.Shifrovanie() ? 0 : 1);
    ActOnOffCriptExecute();
    NameFiletoList(QString());
    NameFiletoListFavorite(QString());
    return true;
}

void TFmViewText::recordGeometry()
{
    EditPropertis.setGeometry(height(), width(), x(), y());
}

bool TFmViewText::geometryUsable(const QRect &frame) const
{
    if (frame.width() <= 0 || frame.height() <= 0)
        return false;
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return true;
    for (const QScreen *screen : screens)
        if (screen->availableGeometry().intersects(frame))
            return true;
    return false;
}

void TFmViewText::applyDesignedGeometry()
{
    QRect designed(DesignLeft, DesignTop, DesignWidth, DesignHeight);
    // On a screen smaller than the design the window is fitted into it rather than hanging off;
    // showing it fits its frame as well.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        designed = fittedFrame(designed, screen->availableGeometry());
    move(designed.topLeft());
    resize(designed.size());
}

void TFmViewText::FormCloseQuery()
{
    if (ClearData)
        return;
    recordGeometry();
    EditPropertis.setShifrovanie(Shifr);
    EditPropertis.setOpenWinPassword(MenuShowPassword->isChecked());

    const std::unique_ptr<QSettings> settings = SettingsStore::open();
    if (!settings->isWritable())
        return;
    settings->setValue(SettingsStore::Keys::ParamData, EditPropertis.bytes());
    settings->setValue(SettingsStore::Keys::QuorvelStyle, Themes::active());
    settings->setValue(SettingsStore::Keys::QuorvelVersion, SettingsVersion);
    settings->sync();
}

// The three values go; the program's own additions (code page, file tool passphrase) stay,
// since documents already keyed under them depend on them.
void TFmViewText::N36ClearDataClick()
{
    const std::unique_ptr<QSettings> settings = SettingsStore::open();
    if (settings->isWritable()) {
        settings->remove(SettingsStore::Keys::ParamData);
        settings->remove(SettingsStore::Keys::QuorvelStyle);
        settings->remove(SettingsStore::Keys::QuorvelVersion);
        settings->sync();
    }
    ClearData = true;
}
