/*
 * Declares the Prompts implementation that shows real Qt dialogs, each one parented to the widget
 * given at construction.
 */
#pragma once

#include "platform/prompts.h"

class QWidget;

// The prompts a user sees: Qt's dialogs, parented to the main window.
class DialogPrompts : public Prompts
{
public:
    explicit DialogPrompts(QWidget *parent) : m_parent(parent) {}

    int message(const MessageRequest &request) override;
    int execDialog(QDialog &dialog) override;
    std::optional<FileDialogAnswer> openFileName(const FileDialogRequest &request) override;
    std::optional<FileDialogAnswer> saveFileName(const FileDialogRequest &request) override;
    std::optional<QColor> chooseColor(const QColor &initial) override;
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override;
    bool waitForWork(const QString &text, const QFuture<void> &work) override;
    bool printerSetup(QPrinter &printer) override;
    bool pageSetup(QPrinter &printer) override;

private:
    std::optional<FileDialogAnswer> runFileDialog(const FileDialogRequest &request, bool save);

    // Held as given and passed to each dialog; never deleted here.
    QWidget *m_parent;
};
