/*
 * Builds the find dialog on SearchDialog's shared parts and adds an Up/Down direction choice;
 * choosing Up turns the search backward in the options the dialog reports.
 */
#include "dialogs/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

FindDialog::FindDialog(Prompts &prompts, SearchTarget target, QWidget *parent)
    : SearchDialog(QStringLiteral("Найти"), prompts, std::move(target), parent)
{
    auto *direction = new QGroupBox(QStringLiteral("Направление"), this);
    m_up = new QRadioButton(QStringLiteral("Вверх"), direction);
    m_up->setAccessibleName(m_up->text());
    m_down = new QRadioButton(QStringLiteral("Вниз"), direction);
    m_down->setAccessibleName(m_down->text());
    // Down is the starting direction.
    m_down->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    auto *layout = new QGridLayout(this);
    // SetFixedSize gives the dialog its layout's size hint and stops it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setHorizontalSpacing(8);
    layout->addWidget(m_findLabel, 0, 0);
    layout->addWidget(findEdit(), 0, 1, 1, 2);
    layout->addWidget(findNextButton(), 0, 3);
    layout->addWidget(cancelButton(), 1, 3);
    layout->addLayout(m_checks, 2, 0, 1, 2);
    layout->addWidget(direction, 2, 2);
    layout->setColumnStretch(1, 1);
    updateButtons();
}

SearchOptions FindDialog::options() const
{
    // Every other option comes from SearchDialog; only the direction is set here.
    SearchOptions chosen = SearchDialog::options();
    chosen.backward = m_up->isChecked();
    return chosen;
}
