#include "platform/clipboard_guard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

struct Hint
{
    const char *format;
    QByteArray value;
};

// What each platform's clipboard histories look for. On Windows a raw clipboard format is
// named through Qt's windows-mime form; the two "Can..." formats hold a DWORD 0.
const QList<Hint> &hints()
{
    static const QList<Hint> list = {
#if defined(Q_OS_WIN)
        {R"(application/x-qt-windows-mime;value="ExcludeClipboardContentFromMonitorProcessing")",
         QByteArray(4, '\0')},
        {R"(application/x-qt-windows-mime;value="CanIncludeInClipboardHistory")", QByteArray(4, '\0')},
        {R"(application/x-qt-windows-mime;value="CanUploadToCloudClipboard")", QByteArray(4, '\0')},
#elif defined(Q_OS_MACOS)
        {"application/x-nspasteboard-concealed-type", QByteArrayLiteral("secret")},
#else
        // Klipper, CopyQ, GPaste and the managers of wlroots desktops honour this one.
        {"x-kde-passwordManagerHint", QByteArrayLiteral("secret")},
#endif
    };
    return list;
}

// The data of a copy with the hints beside it. It asks the data it wraps only when a reader asks
// it, so a rich-text copy still renders its formats on demand, as it would unwrapped.
class SecretMimeData : public QMimeData
{
public:
    explicit SecretMimeData(QMimeData *inner) : m_inner(inner) { m_inner->setParent(this); }

    QStringList formats() const override
    {
        QStringList list = m_inner->formats();
        for (const Hint &hint : hints())
            list.append(QLatin1StringView(hint.format));
        return list;
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        for (const Hint &hint : hints())
            if (mimeType == QLatin1StringView(hint.format))
                return hint.value;
        if (!m_inner->hasFormat(mimeType))
            return {};
        if (type.id() == QMetaType::QString && mimeType == QLatin1StringView("text/plain"))
            return m_inner->text();
        if (type.id() == QMetaType::QString && mimeType == QLatin1StringView("text/html"))
            return m_inner->html();
        return m_inner->data(mimeType);
    }

private:
    QMimeData *m_inner;
};

class TimerCountdown : public ClipboardGuard::Countdown
{
public:
    TimerCountdown()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (m_expired)
                m_expired();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> expired) override
    {
        m_expired = std::move(expired);
        // A timer counts in int milliseconds: a longer delay (weeks) waits as long as it can.
        m_timer.start(std::min(delay, std::chrono::milliseconds(std::numeric_limits<int>::max())));
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_expired;
};

QClipboard *clipboard()
{
    return QGuiApplication::clipboard();
}

} // namespace

ClipboardGuard::ClipboardGuard(std::chrono::milliseconds clearAfter, CountdownFactory makeCountdown,
                               QObject *parent)
    : QObject(parent), m_clearAfter(clearAfter)
{
    if (!makeCountdown)
        makeCountdown = [] { return std::make_unique<TimerCountdown>(); };
    for (Held &held : m_held)
        held.countdown = makeCountdown();
    connect(clipboard(), &QClipboard::changed, this, &ClipboardGuard::clipboardChanged);
    // A clipboard manager would otherwise be handed what we still own as the program ends.
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] {
        for (QClipboard::Mode mode : Modes)
            clearMode(mode);
    });
}

ClipboardGuard::~ClipboardGuard()
{
    if (!qGuiApp)
        return;
    disconnect(clipboard(), nullptr, this, nullptr);
    for (QClipboard::Mode mode : Modes)
        clearMode(mode);
}

QMimeData *ClipboardGuard::markSecret(QMimeData *data)
{
    if (!data || isSecret(data))
        return data;
    return new SecretMimeData(data);
}

bool ClipboardGuard::isSecret(const QMimeData *data)
{
    return dynamic_cast<const SecretMimeData *>(data) != nullptr;
}

bool ClipboardGuard::clearNow()
{
    const bool cleared = clearMode(QClipboard::Clipboard);
    clearMode(QClipboard::Selection);
    if (cleared)
        emit clipboardCleared();
    return cleared;
}

void ClipboardGuard::clipboardChanged(QClipboard::Mode mode)
{
    if (mode != QClipboard::Clipboard && mode != QClipboard::Selection)
        return;
    Held &now = held(mode);
    const QMimeData *data = clipboard()->mimeData(mode);
    if (!isSecret(data)) {
        now.data = nullptr;
        now.countdown->stop();
        return;
    }
    // The same data set again keeps the time it has left.
    if (data == now.data)
        return;
    now.data = data;
    if (m_clearAfter > std::chrono::milliseconds::zero())
        now.countdown->start(m_clearAfter, [this, mode] {
            if (clearMode(mode) && mode == QClipboard::Clipboard)
                emit clipboardCleared();
        });
}

bool ClipboardGuard::clearMode(QClipboard::Mode mode)
{
    Held &now = held(mode);
    now.countdown->stop();
    const bool ours = now.data && clipboard()->mimeData(mode) == now.data;
    now.data = nullptr;
    if (ours)
        clipboard()->clear(mode);
    return ours;
}
