#pragma once

#include <QObject>
#include <QPointer>

class QSplitter;
class QWidget;

// Keeps the side panel of a horizontal splitter (its last widget) at the width the user gave it,
// but never wider than a third of the splitter, so that a narrow window (tiled, cascaded) leaves
// the most of its width to the main widget. Its minimum width gives way in the same measure.
class SidePanelLimit : public QObject
{
    Q_OBJECT

public:
    // The panel's width at start; minimum: its least width where a third of the splitter allows.
    SidePanelLimit(QSplitter *splitter, int width, int minimum);

    // The width the panel gets from a splitter of the given width.
    static int fittedWidth(int preferred, int minimum, int splitterWidth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();

    QPointer<QSplitter> m_splitter;
    QPointer<QWidget> m_panel;
    int m_preferred;
    int m_minimum;
};
