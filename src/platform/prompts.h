#pragma once

#include <QColor>
#include <QFont>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class QDialog;
class QPrinter;

// How the program's own modal dialogs end: "Ок" (or Enter), "Закрыть" (or Esc), the close box.
enum class ModalResult : int
{
    Cancel = 0, // QDialog::Rejected: the window's close box
    Ok = 1,     // QDialog::Accepted
    No = 2,
};

enum class MessageIcon
{
    Information,
    Warning,
    Error,
    Question,
};

// A message box: the buttons carry the program's own captions, left to right.
struct MessageRequest
{
    MessageIcon icon = MessageIcon::Information;
    QString caption;
    QString text;
    QStringList buttons;
    int defaultButton = 0;
    int escapeButton = -1; // -1: Esc and the close box end the box without a button
    QString details;       // why, shown under the text (the text itself stays the program's own)
};

// An open or save dialog. Filters are Qt's "Описание (*.ext)" entries, one per file type;
// filterIndex counts them from 1, as the program's file types do.
struct FileDialogRequest
{
    QString title;
    QStringList filters;
    int filterIndex = 1;
    QString fileName; // preset of the name box, with or without its folder
};

// A question in the program's "Внимание" box, its buttons left to right.
MessageRequest attentionQuestion(MessageIcon icon, const QString &text, const QStringList &buttons,
                                 int defaultButton, int escapeButton);

// Qt's filter entries from the window system's "Описание|*.ext|Описание|*.ext" list; "*.*"
// becomes "*", since a name without a dot is a file too.
QStringList fileDialogFilters(QStringView pipeList);

// What the font dialog shows and gives back: the window system's font choice, colour and
// character set included.
struct FontChoice
{
    QString family;
    int pointSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    int charset = 1;

    friend bool operator==(const FontChoice &, const FontChoice &) = default;
};

struct FileDialogAnswer
{
    QString path;
    int filterIndex = 1;
};

// Every modal question a workflow asks goes through this one interface, owned by the main window:
// the real implementation shows dialogs, tests install one that answers from a script.
class Prompts
{
public:
    static constexpr int Dismissed = -1;

    virtual ~Prompts() = default;

    // The index of the chosen button, or Dismissed.
    virtual int message(const MessageRequest &request) = 0;

    // One of the program's own dialogs (password, file selection, list of open files), shown
    // modally; the dialog's own handlers set its results. Returns the dialog's result code.
    virtual int execDialog(QDialog &dialog) = 0;

    virtual std::optional<FileDialogAnswer> openFileName(const FileDialogRequest &request) = 0;
    virtual std::optional<FileDialogAnswer> saveFileName(const FileDialogRequest &request) = 0;

    virtual std::optional<QColor> chooseColor(const QColor &initial) = 0;
    virtual std::optional<FontChoice> chooseFont(const FontChoice &initial) = 0;

    // Waits, modally, for work running on another thread, showing text, a busy bar and a cancel
    // button. True once the work finished; false when the user gave up waiting first (the work
    // is then left to end on its own).
    virtual bool waitForWork(const QString &text, const QFuture<void> &work) = 0;

    // The printer selection and the page set-up dialogs work on the printer they are given.
    virtual bool printerSetup(QPrinter &printer) = 0;
    virtual bool pageSetup(QPrinter &printer) = 0;

    // An error with one OK button, in the caption the window system gives errors.
    void error(const QString &text, const QString &details = {});
    // A warning with one OK button.
    void warning(const QString &text);
};

// Captions the window system gives message boxes that name none, and its OK button.
namespace MessageCaptions {
inline const QString Error = QStringLiteral("Ошибка");
inline const QString Warning = QStringLiteral("Предупреждение");
inline const QString Attention = QStringLiteral("Внимание");
inline const QString Information = QStringLiteral("Информация");
inline const QString Ok = QStringLiteral("OK");
} // namespace MessageCaptions
