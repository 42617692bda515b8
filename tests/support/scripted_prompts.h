#pragma once

#include "platform/prompts.h"

#include <QDialog>
#include <QPrinter>
#include <QTest>

#include <deque>
#include <functional>
#include <variant>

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
    };

    struct Shown
    {
        Kind kind;
        QString caption; // message caption, dialog window title, file dialog title
        QString text;
        QStringList buttons;
        int defaultButton = -1;
        int escapeButton = -1;
        MessageIcon icon = MessageIcon::Information;
        FileDialogRequest fileRequest;
    };

    using DialogAnswer = std::function<int(QDialog &)>;
    using PrinterAnswer = std::function<bool(QPrinter &)>;
    using Answer = std::variant<int, DialogAnswer, std::optional<FileDialogAnswer>, std::optional<QColor>,
                                std::optional<QFont>, PrinterAnswer>;

    // Queue answers in the order the questions will come.
    void answerMessage(int button) { m_answers.push_back(button); }
    void answerDialog(DialogAnswer act) { m_answers.push_back(std::move(act)); }
    void answerFile(std::optional<FileDialogAnswer> answer) { m_answers.push_back(std::move(answer)); }
    void answerColor(std::optional<QColor> color) { m_answers.push_back(color); }
    void answerFont(std::optional<QFont> font) { m_answers.push_back(font); }
    void answerPrinter(PrinterAnswer act) { m_answers.push_back(std::move(act)); }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const Shown &s : m_shown)
            texts.append(s.text);
        return texts;
    }
    bool allAnswered() const { return m_answers.empty(); }
    void clear()
    {
        m_shown.clear();
        m_answers.clear();
    }

    int message(const MessageRequest &r) override
    {
        m_shown.append({Kind::Message, r.caption, r.text, r.buttons, r.defaultButton, r.escapeButton, r.icon, {}});
        return next<int>(QStringLiteral("message \"%1\"").arg(r.text)).value_or(Dismissed);
    }

    int execDialog(QDialog &dialog) override
    {
        m_shown.append({Kind::Dialog, dialog.windowTitle(), {}, {}, -1, -1, {}, {}});
        const auto act = next<DialogAnswer>(QStringLiteral("dialog \"%1\"").arg(dialog.windowTitle()));
        return act ? (*act)(dialog) : int(QDialog::Rejected);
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
        m_shown.append({Kind::Color, {}, initial.name(), {}, -1, -1, {}, {}});
        return next<std::optional<QColor>>(QStringLiteral("colour dialog")).value_or(std::nullopt);
    }

    std::optional<QFont> chooseFont(const QFont &initial) override
    {
        m_shown.append({Kind::Font, {}, initial.toString(), {}, -1, -1, {}, {}});
        return next<std::optional<QFont>>(QStringLiteral("font dialog")).value_or(std::nullopt);
    }

    bool printerSetup(QPrinter &printer) override { return printerDialog(Kind::PrinterSetup, printer); }
    bool pageSetup(QPrinter &printer) override { return printerDialog(Kind::PageSetup, printer); }

private:
    template <typename T> std::optional<T> next(const QString &what)
    {
        if (m_answers.empty()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected prompt, nothing queued: ") + what), __FILE__,
                         __LINE__);
            return std::nullopt;
        }
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        if (T *value = std::get_if<T>(&answer))
            return std::move(*value);
        QTest::qFail(qPrintable(QStringLiteral("queued answer does not fit the prompt: ") + what), __FILE__,
                     __LINE__);
        return std::nullopt;
    }

    std::optional<FileDialogAnswer> file(Kind kind, const FileDialogRequest &r)
    {
        m_shown.append({kind, r.title, r.fileName, r.filters, r.filterIndex, -1, {}, r});
        return next<std::optional<FileDialogAnswer>>(QStringLiteral("file dialog \"%1\"").arg(r.title))
            .value_or(std::nullopt);
    }

    bool printerDialog(Kind kind, QPrinter &printer)
    {
        m_shown.append({kind, {}, {}, {}, -1, -1, {}, {}});
        const auto act = next<PrinterAnswer>(QStringLiteral("printer dialog"));
        return act && (*act)(printer);
    }

    QList<Shown> m_shown;
    std::deque<Answer> m_answers;
};
