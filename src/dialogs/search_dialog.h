#pragma once

#include "dialogs/search_support.h"

#include <QDialog>

class Prompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

// What the find and the replace dialogs share: "Что:", the two check boxes, "Найти далее" and
// "Отмена", and the search itself. Each dialog lays the controls out its own way.
class SearchDialog : public QDialog
{
    Q_OBJECT

public:
    QString findText() const;
    // Presets "Что:", as a command does with the editor's selected word.
    void setFindText(const QString &text);
    virtual SearchOptions options() const;

    QLineEdit *findEdit() const { return m_findEdit; }
    QCheckBox *wholeWordBox() const { return m_wholeWord; }
    QCheckBox *matchCaseBox() const { return m_matchCase; }
    QPushButton *findNextButton() const { return m_findNext; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    // "Найти далее". False when nothing was found (the user has been told) or there is no editor.
    bool findNext();

protected:
    SearchDialog(const QString &title, Prompts &prompts, SearchTarget target, QWidget *parent);

    QTextEdit *target() const;
    void reportNotFound();
    // Enables what needs a text to search for; a dialog with more such buttons extends it.
    virtual void updateButtons();
    void showEvent(QShowEvent *event) override;

    QLabel *m_findLabel;
    QVBoxLayout *m_checks; // the two check boxes, stacked, for the dialog to place

private:
    Prompts &m_prompts;
    SearchTarget m_target;
    QLineEdit *m_findEdit;
    QCheckBox *m_wholeWord;
    QCheckBox *m_matchCase;
    QPushButton *m_findNext;
    QPushButton *m_cancel;
};
