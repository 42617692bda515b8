// A document's file changed by another program: asked about at Save, offered to be loaded again
// when its window becomes active. Both look at the disk themselves, whatever a watcher says.
#include "shell/document_workflows.h"

#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/file_stamp.h"
#include "platform/prompts.h"
#include "shell/viewtext.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScopedValueRollback>

#include <exception>

namespace {

// Discreet: the caption keeps its name, the mark follows it.
const QString ChangedMark = QStringLiteral(" [изменён на диске]");

QString fileName(const TFmEditWindow &window)
{
    return QFileInfo(window.NameFile).fileName();
}

// Where the window's file stands; a file only touched takes its new time, so the next look
// needs no reading.
FileStamp::Check lookAtDisk(TFmEditWindow &window)
{
    const FileStamp::Check check = window.DiskStamp.check(window.NameFile);
    if (check.disk == FileStamp::Disk::Same)
        window.DiskStamp = check.now;
    return check;
}

} // namespace

void DocumentWorkflows::markChangedOnDisk(TFmEditWindow &window, bool changed)
{
    const QString title = window.windowTitle();
    if (title.endsWith(ChangedMark) == changed)
        return;
    window.setWindowTitle(changed ? title + ChangedMark : title.chopped(ChangedMark.size()));
}

DocumentWorkflows::DiskAnswer DocumentWorkflows::confirmFileOnDisk(TFmEditWindow &window)
{
    // A document that never came from this file (a restored autosave) has nothing to compare.
    if (window.DiskStamp.isEmpty() || lookAtDisk(window).disk == FileStamp::Disk::Same)
        return DiskAnswer::Write;
    const int answer = m_view.prompts().message(attentionQuestion(
        MessageIcon::Warning,
        QStringLiteral("Файл: ") + fileName(window) +
            QStringLiteral(" изменён другой программой после открытия. Перезаписать его?"),
        {QStringLiteral("Перезаписать"), QStringLiteral("Сохранить как"), QStringLiteral("Отменить")},
        // Enter alone never overwrites another program's work.
        2, 2));
    if (answer == 0)
        return DiskAnswer::Write;
    return answer == 1 ? DiskAnswer::SaveAs : DiskAnswer::Cancel;
}

void DocumentWorkflows::watchFile(const QString &path)
{
    if (!m_diskWatcher) {
        m_diskWatcher = new QFileSystemWatcher(&m_view);
        QObject::connect(m_diskWatcher, &QFileSystemWatcher::fileChanged, &m_view,
                         [this](const QString &changed) { fileChangedOnDisk(changed); });
    }
    if (!m_diskWatcher->files().contains(path))
        m_diskWatcher->addPath(path);
}

void DocumentWorkflows::fileChangedOnDisk(const QString &path)
{
    bool open = false;
    for (QMdiSubWindow *sub : m_view.mdiArea->subWindowList())
        if (auto *edit = qobject_cast<TFmEditWindow *>(sub); edit && edit->NameFile == path)
            open = true;
    if (!open) {
        m_diskWatcher->removePath(path);
        return;
    }
    // A file replaced by a rename is no longer the one watched.
    if (!m_diskWatcher->files().contains(path) && QFileInfo::exists(path))
        m_diskWatcher->addPath(path);
    // In the background the question waits for the window's activation.
    TFmEditWindow *active = m_view.activeEditWindow();
    if (active && active->NameFile == path && QGuiApplication::applicationState() == Qt::ApplicationActive)
        checkFileOnDisk(*active);
}

void DocumentWorkflows::checkFileOnDisk(TFmEditWindow &window)
{
    // The question, the password dialog and the reading let events through: one check at a time.
    if (m_checkingDisk || window.DiskStamp.isEmpty() || window.isUntitled())
        return;
    const QScopedValueRollback checking(m_checkingDisk, true);
    const FileStamp::Check check = lookAtDisk(window);
    markChangedOnDisk(window, check.disk != FileStamp::Disk::Same);
    if (check.disk == FileStamp::Disk::Same) {
        window.DiskToldAbout = {};
        return;
    }
    // A file gone has nothing to load, and a modified document is only asked at Save.
    if (check.disk == FileStamp::Disk::Gone || window.RzRichEdit1->isModified() ||
        check.now == window.DiskToldAbout)
        return;
    // Told before asking: the question's own activations must not ask again.
    window.DiskToldAbout = check.now;
    Prompts &prompts = m_view.prompts();
    const int answer = prompts.message(
        attentionQuestion(MessageIcon::Question,
                          QStringLiteral("Файл: ") + fileName(window) +
                              QStringLiteral(" изменён другой программой. Загрузить его заново?"),
                          {QStringLiteral("Да"), QStringLiteral("Нет")}, 0, 1));
    if (answer != 0)
        return;

    LoadedDocument document;
    if (!readDocument(window.NameFile, document, window.KeyPass))
        return;
    try {
        loadIntoWindow(window, document);
    } catch (const std::exception &) {
        window.RzRichEdit1->setModified(false);
        prompts.error(QStringLiteral("Ошибка при открытии файла: ") + window.NameFile);
        return;
    }
    markChangedOnDisk(window, false);
    m_view.showModifiedMark(false);
}
