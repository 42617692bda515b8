#include "editor/side_panel_limit.h"

#include <QEvent>
#include <QSplitter>

#include <algorithm>

SidePanelLimit::SidePanelLimit(QSplitter *splitter, int width, int minimum)
    : QObject(splitter), m_splitter(splitter), m_panel(splitter->widget(splitter->count() - 1)),
      m_preferred(width), m_minimum(minimum)
{
    splitter->installEventFilter(this);
    m_panel->installEventFilter(this);
    // A width the user drags to is the one kept from then on.
    connect(splitter, &QSplitter::splitterMoved, this, [this] {
        if (m_panel && m_panel->isVisible())
            m_preferred = m_panel->width();
    });
    fit();
}

int SidePanelLimit::fittedWidth(int preferred, int minimum, int splitterWidth)
{
    const int third = std::max(splitterWidth / 3, 1);
    return std::clamp(preferred, std::min(minimum, third), third);
}

bool SidePanelLimit::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the splitter also sends events while it is being destroyed, when
    // it is no longer a splitter to compare with.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Resize && watched == m_splitter) || (type == QEvent::Show && watched == m_panel))
        fit();
    return QObject::eventFilter(watched, event);
}

void SidePanelLimit::fit()
{
    if (!m_splitter || !m_panel)
        return;
    const int total = m_splitter->width();
    const int third = std::max(total / 3, 1);
    m_panel->setMinimumWidth(std::min(m_minimum, third));
    m_panel->setMaximumWidth(third);
    if (m_panel->isHidden())
        return;
    const int panel = fittedWidth(m_preferred, m_minimum, total);
    const int rest = total - panel - m_splitter->handleWidth();
    if (rest > 0)
        m_splitter->setSizes({rest, panel});
}
