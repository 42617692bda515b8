#pragma once

#include "dialogs/search_dialog.h"

class QRadioButton;

// "Найти": the find dialog, modeless, laid out as the window system's own. Each search starts at
// the target editor's selection and selects what it finds.
class FindDialog : public SearchDialog
{
    Q_OBJECT

public:
    FindDialog(Prompts &prompts, SearchTarget target, QWidget *parent = nullptr);

    SearchOptions options() const override;

    QRadioButton *upButton() const { return m_up; }
    QRadioButton *downButton() const { return m_down; }

private:
    QRadioButton *m_up;
    QRadioButton *m_down;
};
