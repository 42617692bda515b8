/*
 * Reports whether any of the program's password prompts is on screen by filtering the Show and
 * Hide events of every object in the application. A top-level window counts when it carries the
 * mark or, at the moment it is shown, owns a masked line edit. Each such window is held as a
 * guarded pointer in m_open. Every Show, Hide or destruction of a window ends in update(), which
 * emits openChanged only when the list turns empty or non-empty.
 */
#include "platform/password_prompt_watch.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace {

constexpr char MarkProperty[] = "quorvelPasswordPrompt";

} // namespace

PasswordPromptWatch::PasswordPromptWatch(QObject *parent) : QObject(parent)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && isPasswordPrompt(*window))
            m_open.append(window);
    // Seeded from the windows already showing, so the first update() does not announce a prompt
    // that was already there.
    m_wasOpen = !m_open.isEmpty();
    qApp->installEventFilter(this);
}

void PasswordPromptWatch::markAsPasswordPrompt(QWidget &window)
{
    window.setProperty(MarkProperty, true);
}

bool PasswordPromptWatch::isPasswordPrompt(const QWidget &window)
{
    if (window.property(MarkProperty).toBool())
        return true;
    const QList<QLineEdit *> fields = window.findChildren<QLineEdit *>();
    // Fields of dialogs owned by this window are the dialogs' own.
    return std::any_of(fields.begin(), fields.end(), [&](const QLineEdit *field) {
        // Only fields whose own window is this one count, and only their echo mode at this moment;
        // a window whose fields mask later needs the mark.
        return field->window() == &window && field->echoMode() != QLineEdit::Normal;
    });
}

bool PasswordPromptWatch::isOpen() const
{
    // Visibility is checked live here, so the answer is right even between the events that prune
    // m_open.
    return std::any_of(m_open.begin(), m_open.end(),
                       [](const QPointer<QWidget> &window) { return window && window->isVisible(); });
}

bool PasswordPromptWatch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow()) {
            // A hidden prompt was dropped by update(), so showing it again adds it anew.
            if (type == QEvent::Show && !m_open.contains(widget) && isPasswordPrompt(*widget)) {
                m_open.append(widget);
                connect(widget, &QObject::destroyed, this, [this](QObject *gone) {
                    m_open.removeIf(
                        [gone](const QPointer<QWidget> &window) { return !window || window == gone; });
                    update();
                });
            }
            update();
        }
    }
    return QObject::eventFilter(watched, event);
}

void PasswordPromptWatch::update()
{
    // At a window's Hide event it already reports itself not visible, which is how a hidden prompt
    // leaves the list.
    m_open.removeIf([](const QPointer<QWidget> &window) { return !window || !window->isVisible(); });
    const bool open = !m_open.isEmpty();
    if (open == m_wasOpen)
        return;
    m_wasOpen = open;
    emit openChanged(open);
}
