/*
 * Stands in for the user in tests: each prompt is appended to a list of what was shown and then
 * takes the next answer from a queue, whose kind must match. Tests queue answers in the order the
 * prompts will come, run the code, and then check shown() and allAnswered(). An empty queue or a
 * wrong kind fails the test and answers as a dismissed box. A progress prompt differs: when no
 * progress answer is next, it simply waits for the work.
 */
#pragma once

#include "platform/prompts.h"

#include <QDialog>
#include <QPrinter>
#include <QTest>

#include <deque>
#include <functional>

// Prompts for tests: every question is recorded, every answer comes from a queue. A question with
// nothing queued fails the test at once and answers as if the user had closed the box, so a test
// never waits on a dialog nobody will answer.
class ScriptedPrompts : public Prompts
{
public:
    enum class Kind
    {
        Message,
        Dialog,
        OpenFile,
        SaveFile,
        Color,
        Font,
        PrinterSetup,
        PageSetup,
        Progress,
    };

    struct Shown
    {
        Kind kind;
        QString caption; // message caption, dialog window title, file dialog title
        QString text;
        // For a file dialog, buttons holds the filters, defaultButton the filter index and text
        // the file name; a colour puts its name in text and a font its family.
        QStringList buttons;
        int defaultButton = -1;
        int escapeButton = -1;
        MessageIcon icon = MessageIcon::Information;
        FileDialogRequest fileRequest;
        QString details;
        bool workDoneBeforeWaiting = false; // a progress: the work had ended before it was shown
    };

    using DialogAnswer = std::function<int(QDialog &)>;
    using PrinterAnswer = std::function<bool(QPrinter &)>;

    // Queue answers in the order the questions will come.
    void answerMessage(int button) { push(Answer(Kind::Message, button)); }
    // The callback acts on the live dialog and returns its result code.
    void answerDialog(DialogAnswer act) { push(Answer(Kind::Dialog, Dismissed, std::move(act))); }
    // Serves both open and save prompts; an empty optional is handed back to the caller unchanged.
    void answerFile(std::optional<FileDialogAnswer> answer)
    {
        Answer a(Kind::OpenFile);
        a.file = std::move(answer);
        push(std::move(a));
    }
    void answerColor(std::optional<QColor> color)
    {
        Answer a(Kind::Color);
        a.color = color;
        push(std::move(a));
    }
    void answerFont(std::optional<FontChoice> font)
    {
        Answer a(Kind::Font);
        a.font = std::move(font);
        push(std::move(a));
    }
    void answerPrinter(PrinterAnswer act)
    {
        Answer a(Kind::PrinterSetup);
        a.printer = std::move(act);
        push(std::move(a));
    }

    // The user at a progress window: cancels it (false) or waits until the work ends (true).
    // With no such answer queued next, the user waits: a progress asks nothing.
    void answerProgress(bool wait) { push(Answer(Kind::Progress, wait ? 0 : Dismissed)); }

    const QList<Shown> &shown() const { return m_shown; }
    // What the font dialog was last opened with.
    FontChoice shownFont;
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const Shown &s : m_shown)
            texts.append(s.text);
        return texts;
    }
    // Stays false while any queued answer is left unused, which means an expected prompt never
    // came.
    bool allAnswered() const { return m_answers.empty(); }
    // shownFont is left as it was.
    void clear()
    {
        m_shown.clear();
        m_answers.clear();
    }

    int message(const MessageRequest &r) override
    {
        m_shown.append({Kind::Message,
                        r.caption,
                        r.text,
                        r.buttons,
                        r.defaultButton,
                        r.escapeButton,
                        r.icon,
                        {},
                        r.details});
        const auto a = next(Kind::Message, QStringLiteral("message \"%1\"").arg(r.text));
        // A failed fetch returns Dismissed, as if the box had been closed.
        return a ? a->button : Dismissed;
    }

    int execDialog(QDialog &dialog) override
    {
        m_shown.append({Kind::Dialog, dialog.windowTitle(), {}, {}, -1, -1, {}, {}, {}});
        const auto a = next(Kind::Dialog, QStringLiteral("dialog \"%1\"").arg(dialog.windowTitle()));
        // An answer without a callback, or no answer at all, rejects the dialog.
        return a && a->dialog ? a->dialog(dialog) : int(QDialog::Rejected);
    }

    std::optional<FileDialogAnswer> openFileName(const FileDialogRequest &r) override
    {
        return file(Kind::OpenFile, r);
    }
    std::optional<FileDialogAnswer> saveFileName(const FileDialogRequest &r) override
    {
        return file(Kind::SaveFile, r);
    }

    std::optional<QColor> chooseColor(const QColor &initial) override
    {
        m_shown.append({Kind::Color, {}, initial.name(), {}, -1, -1, {}, {}, {}});
        const auto a = next(Kind::Color, QStringLiteral("colour dialog"));
        return a ? a->color : std::nullopt;
    }

    std::optional<FontChoice> chooseFont(const FontChoice &initial) override
    {
        shownFont = initial;
        m_shown.append({Kind::Font, {}, initial.family, {}, -1, -1, {}, {}, {}});
        const auto a = next(Kind::Font, QStringLiteral("font dialog"));
        return a ? a->font : std::nullopt;
    }

    bool waitForWork(const QString &text, const QFuture<void> &work) override
    {
        // The finished flag is read before any waiting, so it tells whether the work had ended
        // before the window would have appeared.
        m_shown.append({Kind::Progress, {}, text, {}, -1, -1, {}, {}, {}, work.isFinished()});
        // Unlike other prompts, a missing answer or one of another kind is neither an error nor
        // consumed; the user just waits.
        if (!m_answers.empty() && m_answers.front().kind == Kind::Progress) {
            const bool wait = m_answers.front().button == 0;
            m_answers.pop_front();
            if (!wait)
                return false;
        }
        // The future is copied because waitForFinished is not const; the copy shares its state, so
        // this waits on the same work.
        QFuture<void>(work).waitForFinished();
        return true;
    }

    bool printerSetup(QPrinter &printer) override { return printerDialog(Kind::PrinterSetup, printer); }
    bool pageSetup(QPrinter &printer) override { return printerDialog(Kind::PageSetup, printer); }

private:
    struct Answer
    {
        // With Kind::Progress, a button of 0 means wait and any other value, Dismissed by default,
        // means cancel.
        explicit Answer(Kind k, int b = Dismissed, DialogAnswer d = {})
            : kind(k), button(b), dialog(std::move(d))
        {}

        Kind kind;
        int button = Dismissed;
        DialogAnswer dialog;
        std::optional<FileDialogAnswer> file;
        std::optional<QColor> color;
        std::optional<FontChoice> font;
        PrinterAnswer printer;
    };

    void push(Answer answer) { m_answers.push_back(std::move(answer)); }

    // Open and save dialogs share their answers, as do the two printer dialogs.
    static Kind answerKind(Kind kind)
    {
        if (kind == Kind::SaveFile)
            return Kind::OpenFile;
        if (kind == Kind::PageSetup)
            return Kind::PrinterSetup;
        return kind;
    }

    // The front answer is popped even when its kind does not fit, so later prompts still meet the
    // answers queued for them.
    std::optional<Answer> next(Kind kind, const QString &what)
    {
        if (m_answers.empty()) {
            // qFail records the failure without leaving this code; the caller gets nullopt and
            // carries on.
            QTest::qFail(qPrintable(QStringLiteral("unexpected prompt, nothing queued: ") + what), __FILE__,
                         __LINE__);
            return std::nullopt;
        }
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        if (answer.kind == answerKind(kind))
            return answer;
        QTest::qFail(qPrintable(QStringLiteral("queued answer does not fit the prompt: ") + what), __FILE__,
                     __LINE__);
        return std::nullopt;
    }

    std::optional<FileDialogAnswer> file(Kind kind, const FileDialogRequest &r)
    {
        // The whole request is kept in fileRequest, so tests can check every field.
        m_shown.append({kind, r.title, r.fileName, r.filters, r.filterIndex, -1, {}, r, {}});
        const auto a = next(kind, QStringLiteral("file dialog \"%1\"").arg(r.title));
        return a ? a->file : std::nullopt;
    }

    bool printerDialog(Kind kind, QPrinter &printer)
    {
        m_shown.append({kind, {}, {}, {}, -1, -1, {}, {}, {}});
        const auto a = next(kind, QStringLiteral("printer dialog"));
        // No answer, no callback, or a callback that returns false all count as a cancelled
        // printer dialog.
        return a && a->printer && a->printer(printer);
    }

    QList<Shown> m_shown;
    std::deque<Answer> m_answers;
};
