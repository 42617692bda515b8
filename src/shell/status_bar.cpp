/*
 * Builds the main window's status bar as one permanent strip of panes, in this order: the modified
 * mark, caret line and column, clicked line, Caps Lock, insert or overwrite, a notice pane, a
 * progress bar, the date and the version. A 250 ms timer polls the key states and the date. The
 * document panes change only through the show methods and clearDocumentPanes.
 */
#include "shell/status_bar.h"

#include "platform/key_state.h"
#include "shell/program_version.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace {

// The key states change outside the program; a quarter of a second is quick enough to follow a
// key press and costs nothing.
constexpr int RefreshIntervalMs = 250;

// Makes a sunken label that gets its parent when the layout adds it. A width of 0 or less lets it
// size to its text; any other width is fixed.
QLabel *addPane(QHBoxLayout *layout, const QString &objectName, const QString &accessibleName, int width,
                const QString &text = {})
{
    auto *pane = new QLabel(text);
    pane->setObjectName(objectName);
    pane->setAccessibleName(accessibleName);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    pane->setIndent(3);
    if (width > 0)
        pane->setFixedWidth(width);
    layout->addWidget(pane);
    return pane;
}

// Scopes the style sheet to the pane's object name so it reaches no other label. Each call
// replaces the pane's previous sheet.
void setPaneColors(QLabel *pane, const QString &style)
{
    pane->setStyleSheet(QStringLiteral("QLabel#%1 { %2 }").arg(pane->objectName(), style));
}

} // namespace

ViewTextStatusBar::ViewTextStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    // One permanent strip holds the panes in their order, so no passing message hides them.
    auto *strip = new QWidget(this);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    RzStatusPaneModif = addPane(layout, QStringLiteral("RzStatusPaneModif"), QStringLiteral("Изменен"), 20);
    RzStatusPaneModif->setAlignment(Qt::AlignCenter);
    RzStatusPaneModif->setIndent(0);
    RzStatusPane = addPane(layout, QStringLiteral("RzStatusPane"), QStringLiteral("Строка"), 70);
    setPaneColors(RzStatusPane, QStringLiteral("background: white; color: black;"));
    RzStatusPane1 = addPane(layout, QStringLiteral("RzStatusPane1"), QStringLiteral("Колонка"), 70);
    setPaneColors(RzStatusPane1, QStringLiteral("background: white; color: black;"));
    RzStatusPane2 = addPane(layout, QStringLiteral("RzStatusPane2"), QStringLiteral("Строка щелчка"), 67);
    // This pane always reads CAPS; refresh disables it, greying it, while Caps Lock is off.
    RzKeyStatus = addPane(layout, QStringLiteral("RzKeyStatus"), QStringLiteral("Caps Lock"), 0,
                          QStringLiteral("CAPS"));
    RzKeyStatus->setAlignment(Qt::AlignCenter);
    RzKeyStatus1 = addPane(layout, QStringLiteral("RzKeyStatus1"), QStringLiteral("Insert"), 72);
    RzKeyStatus1->setAlignment(Qt::AlignCenter);

    // Hidden until showNotice, and without a fixed width.
    RzNotice = addPane(layout, QStringLiteral("RzNotice"), QStringLiteral("Сообщение"), 0);
    RzNotice->hide();

    RzPrgrStat1 = new QProgressBar(strip);
    RzPrgrStat1->setObjectName(QStringLiteral("RzPrgrStat1"));
    RzPrgrStat1->setAccessibleName(QStringLiteral("Ход выполнения"));
    RzPrgrStat1->setRange(0, 100);
    RzPrgrStat1->setValue(0);
    RzPrgrStat1->setTextVisible(true);
    RzPrgrStat1->setFormat(QStringLiteral("%p%"));
    RzPrgrStat1->setAlignment(Qt::AlignCenter);
    RzPrgrStat1->setStyleSheet(QStringLiteral(
        "QProgressBar#RzPrgrStat1 { border: 1px solid #8c8c8c; background: white; color: black; }"
        "QProgressBar#RzPrgrStat1::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 #00b300, stop:1 #00d200); }"));
    // While hidden, the bar keeps its place in the middle, so the panes never move.
    QSizePolicy policy = RzPrgrStat1->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    RzPrgrStat1->setSizePolicy(policy);
    RzPrgrStat1->hide();
    // Stretch 1 gives the bar the spare width left between the fixed panes.
    layout->addWidget(RzPrgrStat1, 1);

    RzClockStatus1 = addPane(layout, QStringLiteral("RzClockStatus1"), QStringLiteral("Дата"), 80);
    RzClockStatus1->setAlignment(Qt::AlignCenter);
    RzVersionInfoStatus1 = addPane(layout, QStringLiteral("RzVersionInfoStatus1"), QStringLiteral("Версия"),
                                   79, QStringLiteral("↓ ") + programFileVersion());
    // Stretch 1 lets the strip fill the status bar beside the size grip.
    addPermanentWidget(strip, 1);

    // Puts the document panes into their no-document texts before the first refresh.
    clearDocumentPanes();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &ViewTextStatusBar::refresh);
    m_timer->start(RefreshIntervalMs);
    // Called once right away so the key and date panes are filled before the first tick.
    refresh();
}

void ViewTextStatusBar::showNotice(const QString &text, int milliseconds)
{
    RzNotice->setText(text);
    RzNotice->setToolTip(text);
    RzNotice->show();
    // The hide is tied to the text shown. For example, if notice A is set for 5000 ms and notice B
    // replaces it at 1000 ms, A's timer finds B's text and leaves the pane alone. Using the pane
    // as context drops the timer if the pane is gone.
    QTimer::singleShot(milliseconds, RzNotice, [notice = RzNotice, text] {
        if (notice->text() == text)
            notice->hide();
    });
}

void ViewTextStatusBar::showModifiedMark(bool modified)
{
    // Repeated calls with the same state return here, so the style sheet is not rebuilt each time.
    if (m_modifiedShown == modified)
        return;
    m_modifiedShown = modified;
    RzStatusPaneModif->setText(modified ? QStringLiteral("M") : QString());
    // Yellow background only while modified; the red bold text rule applies either way.
    setPaneColors(RzStatusPaneModif,
                  modified ? QStringLiteral("background: #ffff00; color: red; font-weight: bold;")
                           : QStringLiteral("color: red; font-weight: bold;"));
}

void ViewTextStatusBar::showCaretPosition(int line, int column)
{
    RzStatusPane->setText(QStringLiteral("L ") + QString::number(line));
    RzStatusPane1->setText(QStringLiteral("C ") + QString::number(column));
}

void ViewTextStatusBar::showClickedLine(int line)
{
    RzStatusPane2->setText(QString::number(line));
}

void ViewTextStatusBar::clearDocumentPanes()
{
    showModifiedMark(false);
    RzStatusPane->setText(QStringLiteral("Стр "));
    RzStatusPane1->setText(QStringLiteral("Кол"));
    RzStatusPane2->clear();
}

void ViewTextStatusBar::refresh()
{
    RzKeyStatus->setEnabled(capsLockOn());
    // When no overwrite query has been set, the pane shows INS.
    const bool overwrite = m_overwriteQuery && m_overwriteQuery();
    RzKeyStatus1->setText(overwrite ? QStringLiteral("OVR") : QStringLiteral("INS"));
    const QString date = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // The text is set only when the date changes, for example once after midnight, not four times
    // a second.
    if (RzClockStatus1->text() != date)
        RzClockStatus1->setText(date);
}
