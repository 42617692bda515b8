#pragma once

#include <functional>

class QWidget;

// Runs action once, from the event loop right after the widget is first shown, whether or not
// the window system then activates its window (focus-stealing prevention, another workspace, no
// window manager at all).
void runAfterFirstShow(QWidget &widget, std::function<void()> action);
