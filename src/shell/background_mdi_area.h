#pragma once

#include <QColor>
#include <QMdiArea>

// The area behind the editor windows, showing the program's name in large raised letters while
// it is empty or partly covered.
class BackgroundMdiArea : public QMdiArea
{
    Q_OBJECT

public:
    explicit BackgroundMdiArea(QWidget *parent = nullptr);

    // The lettering's colours on a background: the designed light grey on a light one; on a dark
    // one a face that reads, lit from the top left all the same.
    struct Lettering
    {
        QColor edge;
        QColor shadow;
        QColor face;
    };
    static Lettering letteringOn(const QColor &background);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
