#include "dialogs/replace_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

ReplaceDialog::ReplaceDialog(Prompts &prompts, SearchTarget target, QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_target(std::move(target))
{
    setWindowTitle(QStringLiteral("Заменить"));
    setModal(false);

    auto *findLabel = new QLabel(QStringLiteral("Ч&то:"), this);
    m_findEdit = new QLineEdit(this);
    m_findEdit->setMinimumWidth(230);
    m_findEdit->setAccessibleName(QStringLiteral("Что:"));
    findLabel->setBuddy(m_findEdit);

    auto *replaceLabel = new QLabel(QStringLiteral("Че&м:"), this);
    m_replaceEdit = new QLineEdit(this);
    m_replaceEdit->setAccessibleName(QStringLiteral("Чем:"));
    replaceLabel->setBuddy(m_replaceEdit);

    m_wholeWord = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    m_wholeWord->setAccessibleName(m_wholeWord->text());
    m_matchCase = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    m_matchCase->setAccessibleName(m_matchCase->text());

    m_findNext = new QPushButton(QStringLiteral("Найти далее"), this);
    m_findNext->setDefault(true);
    m_replace = new QPushButton(QStringLiteral("Заменить"), this);
    m_replaceAll = new QPushButton(QStringLiteral("Заменить все"), this);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *button : {m_findNext, m_replace, m_replaceAll, m_cancel})
        button->setAccessibleName(button->text());

    auto *layout = new QGridLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setHorizontalSpacing(8);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(m_findEdit, 0, 1);
    layout->addWidget(m_findNext, 0, 2);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(m_replaceEdit, 1, 1);
    layout->addWidget(m_replace, 1, 2);
    layout->addWidget(m_replaceAll, 2, 2);
    auto *checks = new QVBoxLayout;
    checks->addStretch();
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    layout->addLayout(checks, 2, 0, 3, 2);
    layout->addWidget(m_cancel, 3, 2);
    layout->setRowStretch(4, 1);

    connect(m_findEdit, &QLineEdit::textChanged, this, &ReplaceDialog::updateButtons);
    connect(m_findNext, &QPushButton::clicked, this, &ReplaceDialog::findNext);
    connect(m_replace, &QPushButton::clicked, this, &ReplaceDialog::replace);
    connect(m_replaceAll, &QPushButton::clicked, this, &ReplaceDialog::replaceAll);
    connect(m_cancel, &QPushButton::clicked, this, &ReplaceDialog::reject);
    updateButtons();
}

QString ReplaceDialog::findText() const
{
    return m_findEdit->text();
}

void ReplaceDialog::setFindText(const QString &text)
{
    m_findEdit->setText(text);
}

QString ReplaceDialog::replaceText() const
{
    return m_replaceEdit->text();
}

void ReplaceDialog::setReplaceText(const QString &text)
{
    m_replaceEdit->setText(text);
}

SearchOptions ReplaceDialog::options() const
{
    return {false, m_wholeWord->isChecked(), m_matchCase->isChecked()};
}

bool ReplaceDialog::findNext()
{
    QTextEdit *editor = m_target ? m_target() : nullptr;
    if (!editor || findText().isEmpty())
        return false;
    if (findAndSelect(*editor, findText(), options()))
        return true;
    reportNotFound(m_prompts, windowTitle(), findText());
    return false;
}

void ReplaceDialog::replace()
{
    QTextEdit *editor = editableTarget();
    if (!editor)
        return;
    QTextCursor selection = editor->textCursor();
    if (selectionMatches(*editor->document(), findText(), selection, options())) {
        selection.insertText(replaceText());
        editor->setTextCursor(selection);
    }
    findNext();
}

int ReplaceDialog::replaceAll()
{
    QTextEdit *editor = editableTarget();
    if (!editor)
        return 0;
    const int count = ::replaceAll(*editor->document(), findText(), replaceText(), options());
    if (count == 0)
        reportNotFound(m_prompts, windowTitle(), findText());
    return count;
}

QTextEdit *ReplaceDialog::editableTarget() const
{
    QTextEdit *editor = m_target ? m_target() : nullptr;
    if (!editor || editor->isReadOnly() || findText().isEmpty())
        return nullptr;
    return editor;
}

void ReplaceDialog::updateButtons()
{
    const bool any = !m_findEdit->text().isEmpty();
    m_findNext->setEnabled(any);
    m_replace->setEnabled(any);
    m_replaceAll->setEnabled(any);
}

void ReplaceDialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        m_findEdit->selectAll();
        m_findEdit->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}
