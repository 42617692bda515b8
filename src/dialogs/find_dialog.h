#pragma once

#include "dialogs/search_support.h"

#include <QDialog>

class Prompts;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Найти": the find dialog, modeless, laid out as the window system's own. Each search starts at
// the target editor's selection and selects what it finds.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    FindDialog(Prompts &prompts, SearchTarget target, QWidget *parent = nullptr);

    QString findText() const;
    // Presets "Что:", as a command does with the editor's selected word.
    void setFindText(const QString &text);
    SearchOptions options() const;

    QLineEdit *findEdit() const { return m_findEdit; }
    QCheckBox *wholeWordBox() const { return m_wholeWord; }
    QCheckBox *matchCaseBox() const { return m_matchCase; }
    QRadioButton *upButton() const { return m_up; }
    QRadioButton *downButton() const { return m_down; }
    QPushButton *findNextButton() const { return m_findNext; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    // "Найти далее". False when nothing was found (the user has been told) or there is no editor.
    bool findNext();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButtons();

    Prompts &m_prompts;
    SearchTarget m_target;
    QLineEdit *m_findEdit;
    QCheckBox *m_wholeWord;
    QCheckBox *m_matchCase;
    QRadioButton *m_up;
    QRadioButton *m_down;
    QPushButton *m_findNext;
    QPushButton *m_cancel;
};
