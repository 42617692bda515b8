// The autosave's place in the main window: its menu under "Инструменты", the start of the
// recovery service, and the watching of every editor window.
#include "shell/viewtext.h"

#include "platform/image_list.h"
#include "platform/settings_store.h"
#include "recovery/recovery_keys.h"
#include "recovery/recovery_service.h"
#include "shell/document_recovery.h"

#include <QActionGroup>
#include <QMenu>
#include <QSignalBlocker>

namespace {

constexpr int SaveImage = 4; // the picture of "Сохранить"

struct IntervalChoice
{
    int seconds;
    const char16_t *caption;
};

// These are the fixed menu intervals, in seconds. A stored interval equal to one of them checks
// that item.
constexpr IntervalChoice IntervalChoices[] = {
    {10, u"Каждые 10 секунд"},
    {30, u"Каждые 30 секунд"},
    {60, u"Каждую минуту"},
    {300, u"Каждые 5 минут"},
};

} // namespace

QMenu *TFmViewText::buildAutosaveMenu()
{
    MenuAutosave = new QMenu(QStringLiteral("Автосохранение"), this);
    MenuAutosave->setObjectName(QStringLiteral("MenuAutosave"));
    MenuAutosave->setIcon(imageListIcon(SaveImage));
    AutosaveOn = MenuAutosave->addAction(QStringLiteral("Сохранять копии несохранённых документов"));
    AutosaveOn->setObjectName(QStringLiteral("AutosaveOn"));
    AutosaveOn->setCheckable(true);
    AutosaveOn->setChecked(SettingsStore::readAutosaveEnabled());
    MenuAutosave->addSeparator();

    // A QActionGroup is exclusive by default, so checking one interval unchecks the others.
    m_autosaveIntervals = new QActionGroup(this);
    const int current = SettingsStore::readAutosaveInterval();
    auto addInterval = [this](int seconds, const QString &caption) {
        QAction *item = MenuAutosave->addAction(caption);
        item->setCheckable(true);
        item->setData(seconds);
        m_autosaveIntervals->addAction(item);
        return item;
    };
    // listed records whether the stored interval matched a fixed choice. For example, a stored 120
    // matches none, so an extra item "Каждые 120 с" is added and checked.
    bool listed = false;
    for (const IntervalChoice &choice : IntervalChoices) {
        addInterval(choice.seconds, QString::fromUtf16(choice.caption))
            ->setChecked(choice.seconds == current);
        listed = listed || choice.seconds == current;
    }
    // An interval set outside the menu is shown as it is.
    if (!listed)
        addInterval(current, QStringLiteral("Каждые %1 с").arg(current))->setChecked(true);
    // The intervals stay greyed while the switch is off.
    for (QAction *item : m_autosaveIntervals->actions())
        item->setEnabled(AutosaveOn->isChecked());

    // The signals are connected only after every item has been checked, so building the menu
    // writes nothing. Both the switch and an interval choice re-read the whole menu state.
    connect(AutosaveOn, &QAction::toggled, this, &TFmViewText::applyAutosaveChoice);
    connect(m_autosaveIntervals, &QActionGroup::triggered, this, &TFmViewText::applyAutosaveChoice);
    return MenuAutosave;
}

void TFmViewText::applyAutosaveChoice()
{
    const bool enabled = AutosaveOn->isChecked();
    const QAction *checked = m_autosaveIntervals->checkedAction();
    // If no interval is checked, the stored default is used.
    const int seconds = checked ? checked->data().toInt() : SettingsStore::DefaultAutosaveInterval;
    for (QAction *item : m_autosaveIntervals->actions())
        item->setEnabled(enabled);
    // The choice is saved even before the recovery service exists; without one, it takes effect
    // only at the next start.
    SettingsStore::writeAutosave(enabled, seconds);
    if (m_recovery) {
        m_recovery->service().setIntervalSeconds(seconds);
        m_recovery->service().setEnabled(enabled);
    }
}

void TFmViewText::showAutosaveUnavailable(const QString &reason)
{
    // The user's choice stays in the settings for the next start.
    const QSignalBlocker blocker(AutosaveOn);
    AutosaveOn->setChecked(false);
    AutosaveOn->setEnabled(false);
    AutosaveOn->setToolTip(reason);
    // Menus hide their tooltips by default; they are turned on here so the reason can be seen.
    MenuAutosave->setToolTipsVisible(true);
    for (QAction *item : m_autosaveIntervals->actions()) {
        item->setEnabled(false);
        item->setToolTip(reason);
    }
}

void TFmViewText::startRecovery(std::unique_ptr<RecoveryKeyStore> keys, const QString &folder)
{
    // Windows opened before this call are watched here, and later ones in editWindowCreated. All
    // are watched before the service starts.
    m_recovery = new DocumentRecovery(*this, std::move(keys), folder);
    for (TFmEditWindow *window : editWindows())
        m_recovery->watch(*window);
    m_recovery->start();
}

void TFmViewText::editWindowCreated(TFmEditWindow &window)
{
    // Every new editor window has its copies guarded. It is watched for autosave only once
    // recovery has started.
    guardCopies(window);
    if (m_recovery)
        m_recovery->watch(window);
}
