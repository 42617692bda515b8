// Text copied from an encrypted document: marked so that clipboard histories keep no copy, and
// cleared from the clipboard once its time is up, with a word in the status bar.
#include "shell/viewtext.h"

#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/clipboard_guard.h"
#include "platform/settings_store.h"
#include "shell/status_bar.h"

namespace {

bool holdsEncryptedDocument(const TFmEditWindow &window)
{
    return window.AgeDocument || window.Type_Doc == TType_doc::Crp || window.Type_Doc == TType_doc::CrpTxT;
}

} // namespace

void TFmViewText::setUpClipboardGuard()
{
    m_clipboardGuard =
        new ClipboardGuard(std::chrono::seconds(SettingsStore::readClipboardClearSeconds()), {}, this);
    connect(m_clipboardGuard, &ClipboardGuard::clipboardCleared, this,
            [this] { statusPanes->showNotice(QStringLiteral("Буфер обмена очищен.")); });
}

// Asked at every copy: the document's kind may have changed since the window opened.
void TFmViewText::guardCopies(TFmEditWindow &window)
{
    window.RzRichEdit1->setSelectionExport([&window](QMimeData *data) {
        return holdsEncryptedDocument(window) ? ClipboardGuard::markSecret(data) : data;
    });
}
