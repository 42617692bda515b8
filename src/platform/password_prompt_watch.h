#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Tells whether one of the program's password prompts is on the screen: a window marked as one,
// or any window with a masked text field (a prompt asking a secret). Things that may bring up
// another program's window over it (the desktop's secret store) wait for openChanged(false).
class PasswordPromptWatch : public QObject
{
    Q_OBJECT

public:
    explicit PasswordPromptWatch(QObject *parent = nullptr);

    // A window that asks a password whatever its fields show at the moment.
    static void markAsPasswordPrompt(QWidget &window);
    static bool isPasswordPrompt(const QWidget &window);

    bool isOpen() const;

signals:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QList<QPointer<QWidget>> m_open;
    bool m_wasOpen = false;
};
