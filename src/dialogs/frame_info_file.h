#pragma once

#include <QDateTime>
#include <QFrame>

class QLabel;

// The strip above a file dialog that tells what a container holds: the stored file name and
// the date of encryption. The caller sets the two value labels.
class TFrameInfoFile : public QFrame
{
    Q_OBJECT

public:
    explicit TFrameInfoFile(QWidget *parent = nullptr);

    QFrame *RzPanelHeader;
    QLabel *RzLblNameFile;
    QLabel *RzLblDateFile;
};

// The text of RzLblDateFile: the date, " Время: " and the time, in Russian whatever the system locale.
QString encryptionDateCaption(const QDateTime &date);
