/*
 * Returns the first action in actionList's order whose object name matches, or null when none
 * does.
 */
#include "editor/editor_host.h"

#include <QAction>

QAction *EditorHost::findAction(QStringView name) const
{
    for (QAction *action : actionList())
        if (action->objectName() == name)
            return action;
    return nullptr;
}
