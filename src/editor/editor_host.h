#pragma once

#include <QList>
#include <QtGlobal>
#include <QStringView>

#include <cstdint>

class QAction;
class Prompts;
class TFmEditWindow;

// What an editor window reaches in the main window that holds it: the main window's actions
// (found by name, as the window looks them up), its status bar, its shared document state and
// the operations the close question starts. The main window implements it; tests may too.
class EditorHost
{
public:
    virtual ~EditorHost() = default;

    // The main window's one action list, in its order. Menu items and toolbar buttons that the
    // editor windows drive ("MenuOnOffShowMapDoc", "BtnColorSelect") are actions of it too.
    virtual const QList<QAction *> &actionList() const = 0;
    QAction *findAction(QStringView name) const;

    // Shifr and the caption, image and tag of ActOnOffCript, always set together.
    virtual void setEncryptionMode(bool on) = 0;
    virtual bool hasSavedTextStyle() const = 0;
    virtual void setColorDialogColor(std::uint32_t color) = 0;

    virtual void showModifiedMark(bool modified) = 0;
    // 1-based line and column of the caret.
    virtual void showCaretPosition(int line, int column) = 0;
    // The 0-based line of the last mouse press (PosNom1); the pane shows it 1-based.
    virtual void setPosNom1(int line) = 0;

    virtual void releaseUntitledNumber(int number) = 0;
    virtual void removeWindowMenuEntry(quint32 handle) = 0;

    virtual int childWindowCount() const = 0;
    virtual int editWindowCount() const = 0;
    virtual TFmEditWindow *activeEditWindow() const = 0;

    virtual Prompts &prompts() = 0;
    // The close question's "Да": save in place when the window has a file name, else save under
    // a new name.
    virtual void saveDocument(TFmEditWindow &window) = 0;
    // A new editor window, made but not yet filled (the autosave starts watching it here).
    virtual void editWindowCreated(TFmEditWindow &window) { Q_UNUSED(window); }
};
