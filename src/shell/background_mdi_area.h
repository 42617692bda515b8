#pragma once

#include <QMdiArea>

// The area behind the editor windows, showing the program's name in large raised letters while
// it is empty or partly covered.
class BackgroundMdiArea : public QMdiArea
{
    Q_OBJECT

public:
    explicit BackgroundMdiArea(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
