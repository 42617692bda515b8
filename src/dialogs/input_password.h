#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The one dialog through which the program asks for a password. One instance lives as long as the
// main window and keeps the typed text and MPResult between uses. Its result is a ModalResult:
// Ok ("Ок", Enter), No ("Закрыть", Esc) or Cancel (the window's close box).
class TFmInputPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TFmInputPassword(QWidget *parent = nullptr);

    // The password accepted by the last use; emptied by "Закрыть", kept by the close box.
    QString MPResult;

    QLabel *Image1;
    QLineEdit *RzMaskEditPassword;
    QToolButton *BitBtnClearEdit;
    QPushButton *RzBitBtnOk;
    QPushButton *RzBitBtnClose;
    QCheckBox *RzCheckBoxViewPass;
    // Shown only while a password is being set: the same password once more.
    QLabel *LabelRepeat;
    QLineEdit *EditRepeatPassword;
    QLabel *LabelMismatch;

    // While on, "Ок" accepts only when both fields agree, so a typing error cannot lock a
    // document away under a password nobody knows. Opening a document asks once.
    void setConfirmation(bool on);
    bool confirmation() const { return m_confirmation; }

    // Where the window stands when its screen has room for it there.
    static constexpr QPoint DesignedPosition{482, 295};

public slots:
    void FormShow();
    void RzBitBtnOkClick();
    void RzBitBtnCloseClick();
    void RzCheckBoxViewPassClick();
    void BitBtnClearEditClick();

    // Esc is the "Закрыть" button.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_confirmation = false;
    QWidget *m_repeatRow = nullptr;
};
