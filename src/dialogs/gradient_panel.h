#pragma once

#include <QLabel>
#include <QWidget>

// The shaded background the program's small dialogs are laid out on: a gradient from a lighter to
// a darker shade of the palette's window colour, so that it follows the colour theme.
class GradientPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Border
    {
        None,
        FlatRounded,
    };

    explicit GradientPanel(QWidget *parent = nullptr, Border border = Border::None);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Border m_border;
};

// A label whose text stands out of the panel: a light edge above-left and a shadow below-right.
class RaisedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit RaisedLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
