/*
 * Moves an editor's selection to the next match of a needle, and tells the user through the
 * prompts service when there is no match.
 */
#include "dialogs/search_support.h"

#include "platform/prompts.h"

#include <QTextEdit>

bool findAndSelect(QTextEdit &editor, const QString &needle, SearchOptions options)
{
    const QTextCursor found = findText(*editor.document(), needle, editor.textCursor(), options);
    if (found.isNull())
        return false;
    editor.setTextCursor(found);
    editor.ensureCursorVisible();
    return true;
}

void reportNotFound(Prompts &prompts, const QString &caption, const QString &needle)
{
    MessageRequest request;
    request.icon = MessageIcon::Information;
    request.caption = caption;
    request.text = QStringLiteral("Не удается найти \"%1\"").arg(needle);
    request.buttons = {MessageCaptions::Ok};
    // One OK button at index 0 is both the default and the escape button, so Enter and Esc each
    // dismiss the box.
    request.defaultButton = 0;
    request.escapeButton = 0;
    prompts.message(request);
}
