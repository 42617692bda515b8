#include "platform/prompts.h"

void Prompts::error(const QString &text)
{
    message({MessageIcon::Error, MessageCaptions::Error, text, {MessageCaptions::Ok}, 0, 0});
}

void Prompts::warning(const QString &text)
{
    message({MessageIcon::Warning, MessageCaptions::Warning, text, {MessageCaptions::Ok}, 0, 0});
}
