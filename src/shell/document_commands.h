#pragma once

#include <QString>
#include <QtGlobal>

class TFmEditWindow;

// The document workflows the main window starts but does not hold: opening a document by path
// and the two ways of saving one.
class DocumentCommands
{
public:
    virtual ~DocumentCommands() = default;

    virtual void OpenFile(const QString &NMFile) = 0;
    virtual void SaveFileExist(TFmEditWindow &window) = 0;
    virtual void SaveAsFile(TFmEditWindow &window) = 0;
    // The window became active: its file may have been changed by another program meanwhile.
    virtual void checkFileOnDisk(TFmEditWindow &window) { Q_UNUSED(window); }
};
