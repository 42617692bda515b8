#include "editor/edit_window.h"

#include "editor/editor_host.h"
#include "editor/richedit.h"
#include "platform/prompts.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>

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
    MessageRequest question;
    question.icon = MessageIcon::Question;
    question.caption = MessageCaptions::Attention;
    question.text = QStringLiteral("Внимание! Файл ") + QFileInfo(NameFile).fileName() +
                    (untitled ? QStringLiteral(" не сохранен! Сохранить файл?")
                              : QStringLiteral(" был изменен! Сохранить изменения?"));
    question.buttons = {QStringLiteral("Да"), QStringLiteral("Нет"),
                        untitled ? QStringLiteral("Отменить") : QStringLiteral("Продолжить")};
    question.defaultButton = Yes;
    question.escapeButton = 2;

    switch (m_host.prompts().message(question)) {
    case Yes:
        m_host.saveDocument(*this);
        return true;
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

// The text leaves memory as zeros; the undo history that still holds it goes with it.
void TFmEditWindow::overwriteText()
{
    const int length = RzRichEdit1->document()->characterCount() - 1;
    const bool wasOpening = MOpenFile;
    MOpenFile = true;
    RzRichEdit1->document()->setUndoRedoEnabled(false);
    RzRichEdit1->setPlainText(QString(length, QLatin1Char('0')));
    MOpenFile = wasOpening;
}
