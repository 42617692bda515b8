#include "dialogs/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextEdit>

FindDialog::FindDialog(Prompts &prompts, SearchTarget target, QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_target(std::move(target))
{
    setWindowTitle(QStringLiteral("Найти"));
    setModal(false);

    auto *label = new QLabel(QStringLiteral("Ч&то:"), this);
    m_findEdit = new QLineEdit(this);
    m_findEdit->setMinimumWidth(230);
    m_findEdit->setAccessibleName(QStringLiteral("Что:"));
    label->setBuddy(m_findEdit);

    m_wholeWord = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    m_wholeWord->setAccessibleName(m_wholeWord->text());
    m_matchCase = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    m_matchCase->setAccessibleName(m_matchCase->text());

    auto *direction = new QGroupBox(QStringLiteral("Направление"), this);
    m_up = new QRadioButton(QStringLiteral("Вверх"), direction);
    m_up->setAccessibleName(m_up->text());
    m_down = new QRadioButton(QStringLiteral("Вниз"), direction);
    m_down->setAccessibleName(m_down->text());
    m_down->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    m_findNext = new QPushButton(QStringLiteral("Найти далее"), this);
    m_findNext->setAccessibleName(m_findNext->text());
    m_findNext->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setAccessibleName(m_cancel->text());

    auto *layout = new QGridLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setHorizontalSpacing(8);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_findEdit, 0, 1, 1, 2);
    layout->addWidget(m_findNext, 0, 3);
    layout->addWidget(m_cancel, 1, 3);
    auto *checks = new QVBoxLayout;
    checks->addStretch();
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    layout->addLayout(checks, 2, 0, 1, 2);
    layout->addWidget(direction, 2, 2);
    layout->setColumnStretch(1, 1);

    connect(m_findEdit, &QLineEdit::textChanged, this, &FindDialog::updateButtons);
    connect(m_findNext, &QPushButton::clicked, this, &FindDialog::findNext);
    connect(m_cancel, &QPushButton::clicked, this, &FindDialog::reject);
    updateButtons();
}

QString FindDialog::findText() const
{
    return m_findEdit->text();
}

void FindDialog::setFindText(const QString &text)
{
    m_findEdit->setText(text);
}

SearchOptions FindDialog::options() const
{
    return {m_up->isChecked(), m_wholeWord->isChecked(), m_matchCase->isChecked()};
}

bool FindDialog::findNext()
{
    QTextEdit *editor = m_target ? m_target() : nullptr;
    if (!editor || findText().isEmpty())
        return false;
    if (findAndSelect(*editor, findText(), options()))
        return true;
    reportNotFound(m_prompts, windowTitle(), findText());
    return false;
}

void FindDialog::updateButtons()
{
    m_findNext->setEnabled(!m_findEdit->text().isEmpty());
}

void FindDialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        m_findEdit->selectAll();
        m_findEdit->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}
