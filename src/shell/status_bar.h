#pragma once

#include <QStatusBar>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

// The main window's status bar: the active document's modified mark, caret line and column, the
// line of the last mouse press, the Caps Lock and Insert states, the file tool's progress, the
// date and the program's version.
class ViewTextStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit ViewTextStatusBar(QWidget *parent = nullptr);

    QLabel *RzStatusPaneModif = nullptr;
    QLabel *RzStatusPane = nullptr;
    QLabel *RzStatusPane1 = nullptr;
    QLabel *RzStatusPane2 = nullptr;
    QLabel *RzKeyStatus = nullptr;
    QLabel *RzKeyStatus1 = nullptr;
    QLabel *RzNotice = nullptr; // a passing message of the program's own, hidden otherwise
    QProgressBar *RzPrgrStat1 = nullptr;
    QLabel *RzClockStatus1 = nullptr;
    QLabel *RzVersionInfoStatus1 = nullptr;

    void showModifiedMark(bool modified);
    void showCaretPosition(int line, int column);
    void showClickedLine(int line);
    // The panes of the active document as they are while no document is open.
    void clearDocumentPanes();
    // Shows a message beside the panes for a while.
    void showNotice(const QString &text, int milliseconds = 30000);

    // Whether the focused editor overwrites (the Insert key state); none: inserting.
    void setOverwriteQuery(std::function<bool()> query) { m_overwriteQuery = std::move(query); }
    // Reads the key states and the date again; a timer does it while the program runs.
    void refresh();

private:
    std::function<bool()> m_overwriteQuery;
    QTimer *m_timer = nullptr;
    // The mark shown; none before the first. Typing asks for it at every key, and a style sheet
    // set again re-polishes and lays out the whole bar.
    std::optional<bool> m_modifiedShown;
};
