#pragma once

#include "platform/prompts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QSpinBox;
class QToolButton;

// The window system's font dialog as the program knows it: face, style, size, underline and
// strike-out, colour and character set, with a sample. Qt's own font dialog has no colour and no
// character set, so this one stands in for it.
class FontDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FontDialog(const FontChoice &initial, QWidget *parent = nullptr);

    FontChoice choice() const;

    QFontComboBox *familyBox = nullptr;
    QSpinBox *sizeBox = nullptr;
    QCheckBox *boldBox = nullptr;
    QCheckBox *italicBox = nullptr;
    QCheckBox *underlineBox = nullptr;
    QCheckBox *strikeOutBox = nullptr;
    QToolButton *colorButton = nullptr;
    QComboBox *charsetBox = nullptr;
    QLabel *sample = nullptr;

    // Windows character-set numbers and their names, as the dialog offers them.
    static QList<std::pair<int, QString>> charsets();

private:
    void setColor(const QColor &color);
    void updateSample();

    QColor m_color;
};
