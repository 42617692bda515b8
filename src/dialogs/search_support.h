#pragma once

#include "richtext/text_search.h"

#include <QString>

#include <functional>

class Prompts;
class QTextEdit;

// The editor the find and replace dialogs work on, asked anew for every command; nullptr when
// there is none.
using SearchTarget = std::function<QTextEdit *()>;

// Selects the next occurrence in `editor` after (backward: before) its selection and scrolls it
// into view. False, with the editor untouched, when there is none.
bool findAndSelect(QTextEdit &editor, const QString &needle, SearchOptions options);

// `Не удается найти "<needle>"` in an information box with the dialog's caption.
void reportNotFound(Prompts &prompts, const QString &caption, const QString &needle);
