/*
 * Runs the password generator window. The check boxes and the share spinner give the options,
 * which go with the chosen length to PasswordGenerator::generate, and the result lands in a line
 * edit. Insert appends that text to whatever editor the target function returns at that moment.
 * The target is asked again on every show and every insert, so a missing editor disables Insert
 * when the dialog opens and makes a press of Insert do nothing.
 */
#include "dialogs/gen_passwords.h"

#include "dialogs/dialog_placement.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Each character set starts switched on, with its text as accessible name.
QCheckBox *setBox(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setChecked(true);
    box->setAccessibleName(text);
    return box;
}

// The label focuses its buddy, and the buddy takes the label's text as its accessible name.
QLabel *labelFor(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

} // namespace

TFmGenPasswords::TFmGenPasswords(Prompts &prompts, std::function<QTextEdit *()> target, QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_target(std::move(target))
{
    setWindowTitle(QStringLiteral("Сгенерировать пароль"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(551, 382);

    RzSpinnerNPassword = new QSpinBox(this);
    // The length bounds come from the generator; 12 is the starting length.
    RzSpinnerNPassword->setRange(PasswordGenerator::MinLength, PasswordGenerator::MaxLength);
    RzSpinnerNPassword->setValue(12);
    QLabel *lengthLabel = labelFor(QStringLiteral("Укажите длину пароля:"), RzSpinnerNPassword, this);

    EditPassword = new QLineEdit(this);
    EditPassword->setAccessibleName(QStringLiteral("Пароль"));
    // Every character must be told apart: l from 1, O from 0.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A fixed-pitch font two points larger than the edit's own.
    fixed.setPointSize(EditPassword->font().pointSize() + 2);
    EditPassword->setFont(fixed);

    LabelSets = new QLabel(QStringLiteral("Использовать наборы символов"), this);
    CheckBoxNabor1 = setBox(QStringLiteral("Заглавные буквы (A B C D ...)"), this);
    CheckBoxNabor2 = setBox(QStringLiteral("Прописные буквы (a b c d ...)"), this);
    CheckBoxNabor3 = setBox(QStringLiteral("Цифры (1 2 3 4 ...)"), this);
    CheckBoxNabor4 = setBox(QStringLiteral("Скобки  ( { } ( ) < > )"), this);
    CheckBoxSpecSim = setBox(QStringLiteral("Наличие спец симвлов"), this);

    RzSpinnerProcSim = new QSpinBox(this);
    RzSpinnerProcSim->setRange(1, 100);
    RzSpinnerProcSim->setValue(30);
    // The share of special characters runs from 1 to 100 percent, starting at 30, and goes with
    // the set choices into options().
    QLabel *percentLabel = labelFor(QStringLiteral("Всего спец символов в %:"), RzSpinnerProcSim, this);
    // The share means nothing without the special characters.
    connect(CheckBoxSpecSim, &QCheckBox::toggled, RzSpinnerProcSim, &QWidget::setEnabled);
    connect(CheckBoxSpecSim, &QCheckBox::toggled, percentLabel, &QWidget::setEnabled);

    ButtonCreate = new QPushButton(QStringLiteral("Создать"), this);
    ButtonInsert = new QPushButton(QStringLiteral("Вставить"), this);
    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    for (QPushButton *button : {ButtonCreate, ButtonInsert, ButtonClose}) {
        button->setAccessibleName(button->text());
        button->setMinimumWidth(110);
        // No button becomes default by taking focus, so Enter always means Create, the single
        // default button.
        button->setAutoDefault(false);
    }
    ButtonCreate->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(10);
    auto *lengthRow = new QHBoxLayout;
    lengthRow->addWidget(lengthLabel);
    lengthRow->addWidget(RzSpinnerNPassword);
    lengthRow->addStretch();
    layout->addLayout(lengthRow);
    layout->addWidget(EditPassword);
    layout->addSpacing(6);
    layout->addWidget(LabelSets);
    auto *sets = new QVBoxLayout;
    sets->setContentsMargins(16, 0, 0, 0);
    for (QCheckBox *box : {CheckBoxNabor1, CheckBoxNabor2, CheckBoxNabor3, CheckBoxNabor4})
        sets->addWidget(box);
    layout->addLayout(sets);
    layout->addSpacing(6);
    layout->addWidget(CheckBoxSpecSim);
    auto *percentRow = new QHBoxLayout;
    percentRow->setContentsMargins(16, 0, 0, 0);
    percentRow->addWidget(percentLabel);
    percentRow->addWidget(RzSpinnerProcSim);
    percentRow->addStretch();
    layout->addLayout(percentRow);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonCreate);
    buttons->addWidget(ButtonInsert);
    buttons->addWidget(ButtonClose);
    layout->addLayout(buttons);

    connect(ButtonCreate, &QPushButton::clicked, this, &TFmGenPasswords::ButtonCreateClick);
    connect(ButtonInsert, &QPushButton::clicked, this, &TFmGenPasswords::ButtonInsertClick);
    connect(ButtonClose, &QPushButton::clicked, this, &TFmGenPasswords::ButtonCloseClick);
}

PasswordGenerator::Options TFmGenPasswords::options() const
{
    // Aggregate order: the four character sets, then the special characters and their share.
    return {CheckBoxNabor1->isChecked(), CheckBoxNabor2->isChecked(),  CheckBoxNabor3->isChecked(),
            CheckBoxNabor4->isChecked(), CheckBoxSpecSim->isChecked(), RzSpinnerProcSim->value()};
}

void TFmGenPasswords::showEvent(QShowEvent *event)
{
    // Only shows the program asks for are handled, not those the window system raises, so the
    // dialog is centred on its owner and Insert rechecked each time it is opened.
    if (!event->spontaneous()) {
        move(centredOn(ownerFrameFor(*this), frameSizeOf(*this), availableAreaFor(*this)));
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFmGenPasswords::FormShow()
{
    // Insert is enabled only while the target function returns an editor.
    ButtonInsert->setEnabled(m_target() != nullptr);
}

void TFmGenPasswords::ButtonCreateClick()
{
    // The generator gets the options, the length and the dialog's random source; an empty result
    // means no character set was chosen.
    const auto password = PasswordGenerator::generate(options(), RzSpinnerNPassword->value(), *m_random);
    if (!password) {
        m_prompts.warning(QStringLiteral("Выберите хотя бы один набор символов."));
        return;
    }
    EditPassword->setText(*password);
}

// The password becomes the document's new last line.
void TFmGenPasswords::ButtonInsertClick()
{
    QTextEdit *edit = m_target();
    // Nothing is inserted without a password or an editor.
    if (EditPassword->text().isEmpty() || !edit)
        return;
    // A cursor of its own, so the editor's own cursor and selection are not moved.
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    // A new line is started only after existing text, so in an empty document the password becomes
    // the first line.
    if (!edit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(EditPassword->text());
}

void TFmGenPasswords::ButtonCloseClick()
{
    // reject ends the dialog without touching the editor.
    reject();
}
