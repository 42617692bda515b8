/*
 * Builds the fixed-size list of open files and turns its buttons into a ModalResult. The caller
 * fills the list through setNames before showing it. Each show the program asks for centres the
 * window on its owner, selects the first row and gives the list focus. "Выбрать", Enter or a
 * double click copy the current row into SelectName and end with Ok.
 */
#include "dialogs/list_edit_window.h"

#include "dialogs/dialog_placement.h"
#include "platform/prompts.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int ItemHeight = 19;

// Every row of the list is the same fixed height, whatever the font would ask for.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the height is forced; the width the style works out from the text stays, so the
        // horizontal scroll bar still covers long names.
        return {QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight};
    }
};

} // namespace

TFmListEditWindow::TFmListEditWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Список открытых файлов"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(645, 228);

    RzListBoxName = new QListWidget(this);
    RzListBoxName->setFrameShape(QFrame::NoFrame);
    QFont listFont = RzListBoxName->font();
    listFont.setPixelSize(16);
    RzListBoxName->setFont(listFont);
    RzListBoxName->setItemDelegate(new FixedHeightDelegate(RzListBoxName));
    // Uniform sizes let the view measure one row and use it for all, which matches the delegate's
    // fixed height.
    RzListBoxName->setUniformItemSizes(true);
    RzListBoxName->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RzListBoxName->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With no eliding and per-pixel horizontal scrolling, a long name is shown in full and
    // scrolled to, not shortened with dots.
    RzListBoxName->setTextElideMode(Qt::ElideNone);
    RzListBoxName->setAccessibleName(windowTitle());

    m_selectButton = new QPushButton(QStringLiteral("Выбрать"), this);
    m_selectButton->setAccessibleName(m_selectButton->text());
    m_selectButton->setDefault(true);
    m_closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    m_closeButton->setAccessibleName(m_closeButton->text());
    for (QPushButton *button : {m_selectButton, m_closeButton})
        button->setMinimumWidth(100);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_selectButton);
    buttons->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(RzListBoxName, 1);
    layout->addLayout(buttons);

    connect(m_selectButton, &QPushButton::clicked, this, &TFmListEditWindow::selectClick);
    connect(m_closeButton, &QPushButton::clicked, this, &TFmListEditWindow::closeClick);
    // Enter already reaches "Выбрать" as the default button.
    connect(RzListBoxName, &QListWidget::itemDoubleClicked, this, &TFmListEditWindow::selectClick);
}

void TFmListEditWindow::setNames(const QStringList &names)
{
    RzListBoxName->clear();
    RzListBoxName->addItems(names);
}

void TFmListEditWindow::selectClick()
{
    // An empty list has no current item. SelectName then keeps its earlier value while the result
    // is still Ok, so Ok alone does not mean this use set it.
    if (const QListWidgetItem *item = RzListBoxName->currentItem(); item && RzListBoxName->count() > 0)
        SelectName = item->text();
    done(int(ModalResult::Ok));
}

void TFmListEditWindow::closeClick()
{
    done(int(ModalResult::Cancel));
}

void TFmListEditWindow::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        // Selecting row 0 on each show lets Enter pick the first name at once; with an empty list
        // nothing is selected.
        move(centredOn(ownerFrameFor(*this), frameSizeOf(*this), availableAreaFor(*this)));
        if (RzListBoxName->count() > 0)
            RzListBoxName->setCurrentRow(0);
        RzListBoxName->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}
