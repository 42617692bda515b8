#include "editor/edit_window.h"

#include "editor/editor_host.h"
#include "editor/richedit.h"
#include "platform/prompts.h"
#include "richtext/no_layout.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QTextDocument>

namespace {

enum CloseAnswer
{
    Yes = 0,
    No = 1,
};

} // namespace

void TFmEditWindow::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    QMdiSubWindow::closeEvent(event);
}

bool TFmEditWindow::FormCloseQuery()
{
    if (!RzRichEdit1->isModified())
        return true;

    const bool untitled = isUntitled();
    const QString text = QStringLiteral("Внимание! Файл ") + QFileInfo(NameFile).fileName() +
                         (untitled ? QStringLiteral(" не сохранен! Сохранить файл?")
                                   : QStringLiteral(" был изменен! Сохранить изменения?"));
    // The third button, like closing the box, keeps the window.
    const MessageRequest question =
        attentionQuestion(MessageIcon::Question, text,
                          {QStringLiteral("Да"), QStringLiteral("Нет"),
                           untitled ? QStringLiteral("Отменить") : QStringLiteral("Продолжить")},
                          Yes, 2);

    switch (m_host.prompts().message(question)) {
    case Yes:
        m_host.saveDocument(*this);
        // A save that failed or was called off leaves the edits only in this window, which
        // therefore stays open; an emptied document is never written, and closes as before.
        return !RzRichEdit1->isModified() || RzRichEdit1->document()->isEmpty();
    case No:
        return true;
    default:
        return false;
    }
}

void TFmEditWindow::FormClose()
{
    if (m_host.childWindowCount() == 1)
        for (const char16_t *name : {u"ActSaveFile", u"ActSaveAs", u"FilePrintSetup1", u"ActionFavorit",
                                     u"FontEdit1", u"FilePageSetup1", u"ActCreateMapDoc"})
            setHostAction(name, false);

    m_host.removeWindowMenuEntry(Menu_Handle);
    if (Doc_N > 0)
        m_host.releaseUntitledNumber(Doc_N);
    if (m_host.editWindowCount() == 1)
        setHostAction(u"BtnColorSelect", false);

    overwriteText();

    if (QAction *showMap = m_host.findAction(u"MenuOnOffShowMapDoc")) {
        showMap->setEnabled(false);
        showMap->setChecked(false);
    }
}

// The text leaves memory as zeros; the undo history that still holds it goes with it. The
// document is taken off the screen first, so the zeros are never laid out.
void TFmEditWindow::overwriteText()
{
    const bool wasOpening = MOpenFile;
    MOpenFile = true;
    QTextDocument *text = RzRichEdit1->document();
    text->setParent(nullptr);
    RzRichEdit1->replaceDocument(new QTextDocument(RzRichEdit1));
    text->setDocumentLayout(new NoLayout(text));
    text->setUndoRedoEnabled(false);
    const int length = text->characterCount() - 1;
    text->setPlainText(QString(length, QLatin1Char('0')));
    emit textOverwritten(text->toPlainText());
    delete text;
    MOpenFile = wasOpening;
}
