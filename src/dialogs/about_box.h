#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// What the program is and its version. Not modal: one instance is shown again and again while the
// main window stays usable.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    // `version` is the program's four-part version ("3.5.0.0").
    explicit TAboutBox(const QString &version, QWidget *parent = nullptr);

    QString version() const { return m_version; }
    void setVersion(const QString &version) { m_version = version; }

    QLabel *RzLabel1;
    QLabel *ProgramIcon;
    QLabel *RzLabelVer;
    QPushButton *RzBitBtn1;

public slots:
    void FormShow();
    void RzBitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_version;
};
