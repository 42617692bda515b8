#pragma once

#include "dialogs/search_support.h"

#include <QDialog>

class Prompts;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "Заменить": the replace dialog, modeless, laid out as the window system's own. It always
// searches forwards from the target editor's selection.
class ReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    ReplaceDialog(Prompts &prompts, SearchTarget target, QWidget *parent = nullptr);

    QString findText() const;
    void setFindText(const QString &text);
    QString replaceText() const;
    void setReplaceText(const QString &text);
    SearchOptions options() const;

    QLineEdit *findEdit() const { return m_findEdit; }
    QLineEdit *replaceEdit() const { return m_replaceEdit; }
    QCheckBox *wholeWordBox() const { return m_wholeWord; }
    QCheckBox *matchCaseBox() const { return m_matchCase; }
    QPushButton *findNextButton() const { return m_findNext; }
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *replaceAllButton() const { return m_replaceAll; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    // "Найти далее". False when nothing was found (the user has been told) or there is no editor.
    bool findNext();
    // "Заменить": replaces the selection when it is an occurrence, then finds the next one.
    void replace();
    // "Заменить все": every occurrence from the start, one undo step. Returns the count.
    int replaceAll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTextEdit *editableTarget() const;
    void updateButtons();

    Prompts &m_prompts;
    SearchTarget m_target;
    QLineEdit *m_findEdit;
    QLineEdit *m_replaceEdit;
    QCheckBox *m_wholeWord;
    QCheckBox *m_matchCase;
    QPushButton *m_findNext;
    QPushButton *m_replace;
    QPushButton *m_replaceAll;
    QPushButton *m_cancel;
};
