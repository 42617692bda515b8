#pragma once

#include <QString>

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
};
