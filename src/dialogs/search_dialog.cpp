/*
 * Builds the controls that the find and replace dialogs share and runs one search step. The
 * constructor creates and wires the widgets but lays none of them out. findNext asks the target
 * callback for an editor, searches from that editor's selection with the current options, and
 * reports a miss through the prompts. Editing the find text runs the virtual updateButtons.
 */
#include "dialogs/search_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

SearchDialog::SearchDialog(const QString &title, Prompts &prompts, SearchTarget target, QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_target(std::move(target))
{
    setWindowTitle(title);
    setModal(false);

    // The ampersand turns Alt plus the underlined letter into a shortcut, and through the buddy
    // set below that shortcut focuses the find edit.
    m_findLabel = new QLabel(QStringLiteral("Ч&то:"), this);
    m_findEdit = new QLineEdit(this);
    m_findEdit->setMinimumWidth(230);
    m_findEdit->setAccessibleName(QStringLiteral("Что:"));
    m_findLabel->setBuddy(m_findEdit);

    m_wholeWord = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    m_wholeWord->setAccessibleName(m_wholeWord->text());
    m_matchCase = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    m_matchCase->setAccessibleName(m_matchCase->text());
    m_checks = new QVBoxLayout;
    // The stretch goes in first so that the two boxes sit at the bottom of whatever height the
    // dialog gives this layout.
    m_checks->addStretch();
    m_checks->addWidget(m_wholeWord);
    m_checks->addWidget(m_matchCase);

    m_findNext = new QPushButton(QStringLiteral("Найти далее"), this);
    m_findNext->setAccessibleName(m_findNext->text());
    // Because this is the default button, Enter in the find edit runs findNext.
    m_findNext->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setAccessibleName(m_cancel->text());

    connect(m_findEdit, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(m_findNext, &QPushButton::clicked, this, &SearchDialog::findNext);
    connect(m_cancel, &QPushButton::clicked, this, &SearchDialog::reject);
}

QString SearchDialog::findText() const
{
    return m_findEdit->text();
}

void SearchDialog::setFindText(const QString &text)
{
    m_findEdit->setText(text);
}

SearchOptions SearchDialog::options() const
{
    return {false, m_wholeWord->isChecked(), m_matchCase->isChecked()};
}

QTextEdit *SearchDialog::target() const
{
    // An empty callback yields nullptr instead of throwing std::bad_function_call.
    return m_target ? m_target() : nullptr;
}

void SearchDialog::reportNotFound()
{
    ::reportNotFound(m_prompts, windowTitle(), findText());
}

bool SearchDialog::findNext()
{
    QTextEdit *editor = target();
    if (!editor || findText().isEmpty())
        return false;
    if (findAndSelect(*editor, findText(), options()))
        return true;
    reportNotFound();
    return false;
}

void SearchDialog::updateButtons()
{
    m_findNext->setEnabled(!m_findEdit->text().isEmpty());
}

void SearchDialog::showEvent(QShowEvent *event)
{
    // Only a show requested by the program selects the text and takes focus, so typing replaces
    // the old text; a show from the window system, such as restoring a minimised window, keeps the
    // user's selection.
    if (!event->spontaneous()) {
        m_findEdit->selectAll();
        m_findEdit->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}
