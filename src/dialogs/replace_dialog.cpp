/*
 * Adds a replacement field and two buttons to the search dialog it derives from, and lays them out
 * in a grid with the inherited find field, check boxes and buttons. Both replace actions first ask
 * editableTarget, so nothing changes when there is no editor, when the editor is read-only, or
 * when the search text is empty.
 */
#include "dialogs/replace_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

ReplaceDialog::ReplaceDialog(Prompts &prompts, SearchTarget target, QWidget *parent)
    : SearchDialog(QStringLiteral("Заменить"), prompts, std::move(target), parent)
{
    auto *replaceLabel = new QLabel(QStringLiteral("Че&м:"), this);
    m_replaceEdit = new QLineEdit(this);
    m_replaceEdit->setAccessibleName(QStringLiteral("Чем:"));
    replaceLabel->setBuddy(m_replaceEdit);

    m_replace = new QPushButton(QStringLiteral("Заменить"), this);
    m_replaceAll = new QPushButton(QStringLiteral("Заменить все"), this);
    for (QPushButton *button : {m_replace, m_replaceAll})
        button->setAccessibleName(button->text());

    auto *layout = new QGridLayout(this);
    // SetFixedSize makes the window take the layout's size hint, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setHorizontalSpacing(8);
    layout->addWidget(m_findLabel, 0, 0);
    layout->addWidget(findEdit(), 0, 1);
    layout->addWidget(findNextButton(), 0, 2);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(m_replaceEdit, 1, 1);
    layout->addWidget(m_replace, 1, 2);
    layout->addWidget(m_replaceAll, 2, 2);
    // The inherited check boxes span rows 2 to 4 of the first two columns, beside "Заменить все"
    // and the cancel button.
    layout->addLayout(m_checks, 2, 0, 3, 2);
    layout->addWidget(cancelButton(), 3, 2);
    layout->setRowStretch(4, 1);

    connect(m_replace, &QPushButton::clicked, this, &ReplaceDialog::replace);
    connect(m_replaceAll, &QPushButton::clicked, this, &ReplaceDialog::replaceAll);
    updateButtons();
}

QString ReplaceDialog::replaceText() const
{
    return m_replaceEdit->text();
}

void ReplaceDialog::setReplaceText(const QString &text)
{
    m_replaceEdit->setText(text);
}

void ReplaceDialog::replace()
{
    QTextEdit *editor = editableTarget();
    if (!editor)
        return;
    QTextCursor selection = editor->textCursor();
    // The selection is replaced only when it is itself a match under the current options;
    // otherwise the press only moves on. After insertText the cursor sits just after the new text,
    // so findNext searches on from there.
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
    // The :: reaches the free function, which the member of the same name would otherwise hide. A
    // count of 0 is reported as not found.
    const int count = ::replaceAll(*editor->document(), findText(), replaceText(), options());
    if (count == 0)
        reportNotFound();
    return count;
}

QTextEdit *ReplaceDialog::editableTarget() const
{
    QTextEdit *editor = target();
    if (!editor || editor->isReadOnly() || findText().isEmpty())
        return nullptr;
    return editor;
}

void ReplaceDialog::updateButtons()
{
    SearchDialog::updateButtons();
    // The replace buttons follow the find field and are disabled while it is empty, as is
    // editableTarget's check.
    const bool any = !findText().isEmpty();
    m_replace->setEnabled(any);
    m_replaceAll->setEnabled(any);
}
