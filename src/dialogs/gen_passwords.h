#pragma once

#include "crypto/password_generator.h"

#include <QDialog>

#include <functional>

class Prompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

// "Сгенерировать пароль": makes random passwords from the chosen sets and can append one to the
// active document. Made once and kept, so the settings stay as the user left them.
class TFmGenPasswords : public QDialog
{
    Q_OBJECT

public:
    // target: the active editor's text control, asked anew each time; nullptr when there is none.
    TFmGenPasswords(Prompts &prompts, std::function<QTextEdit *()> target, QWidget *parent = nullptr);

    QSpinBox *RzSpinnerNPassword;
    QLineEdit *EditPassword;
    QLabel *LabelSets;
    QCheckBox *CheckBoxNabor1;
    QCheckBox *CheckBoxNabor2;
    QCheckBox *CheckBoxNabor3;
    QCheckBox *CheckBoxNabor4;
    QCheckBox *CheckBoxSpecSim;
    QSpinBox *RzSpinnerProcSim;
    QPushButton *ButtonCreate;
    QPushButton *ButtonInsert;
    QPushButton *ButtonClose;

    PasswordGenerator::Options options() const;
    // Tests: the choices the generator makes; the system's generator otherwise.
    void setRandomSource(PasswordGenerator::RandomSource *source) { m_random = source ? source : &m_system; }

public slots:
    void FormShow();
    void ButtonCreateClick();
    void ButtonInsertClick();
    void ButtonCloseClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Prompts &m_prompts;
    std::function<QTextEdit *()> m_target;
    PasswordGenerator::SystemRandomSource m_system;
    PasswordGenerator::RandomSource *m_random = &m_system;
};
