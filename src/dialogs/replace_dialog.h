#pragma once

#include "dialogs/search_dialog.h"

// "Заменить": the replace dialog, modeless. It searches forwards from the selection; a
// read-only editor is searched but never changed.
class ReplaceDialog : public SearchDialog
{
    Q_OBJECT

public:
    ReplaceDialog(Prompts &prompts, SearchTarget target, QWidget *parent = nullptr);

    QString replaceText() const;
    void setReplaceText(const QString &text);

    QLineEdit *replaceEdit() const { return m_replaceEdit; }
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *replaceAllButton() const { return m_replaceAll; }

public slots:
    // "Заменить": replaces the selection when it is an occurrence, then finds the next one.
    void replace();
    // "Заменить все": every occurrence from the start, one undo step. Returns the count.
    int replaceAll();

protected:
    void updateButtons() override;

private:
    QTextEdit *editableTarget() const;

    QLineEdit *m_replaceEdit;
    QPushButton *m_replace;
    QPushButton *m_replaceAll;
};
