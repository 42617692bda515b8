/*
 * Builds and runs the program's password prompt. The constructor lays out a fixed-size window on a
 * GradientPanel: the icon, masked field and clear button on one row, an optional repeat row under
 * it, and the reveal check box with the two buttons at the bottom. Each show the program asks for
 * places the window and resets the state of one use through FormShow. The buttons end the dialog
 * through done() with a ModalResult. RzBitBtnOkClick copies the field into MPResult only when the
 * two fields agree, if confirmation is on. setConfirmation changes the repeat row and the window
 * height together.
 */
#include "dialogs/input_password.h"

#include "dialogs/dialog_placement.h"
#include "dialogs/gradient_panel.h"
#include "platform/contrast.h"
#include "platform/password_prompt_watch.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The password field and the repeat row share this width, so both fields end at the same x.
constexpr int FieldWidth = 635;
constexpr int FieldFontPixels = 14;
constexpr int ImageSide = 24;
constexpr int DesignWidth = 728;
// This is the height without the repeat row; setConfirmation adds RepeatRowHeight while the row
// shows, e.g. 126 + 34 = 160.
constexpr int DesignHeight = 126;
constexpr int RepeatRowHeight = 34;

// A padlock, for systems whose icon theme has no password picture.
QPixmap drawnPadlock(int side, const QPalette &palette)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every shape is placed on a 24-unit grid and scaled by unit. A side of 24 gives unit 1, and a
    // side of 48 doubles every shape and pen width.
    const qreal unit = side / 24.0;
    painter.setPen(QPen(palette.color(QPalette::Dark), 2.2 * unit));
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the ellipse,
    // the shackle's bow, ending at y 8.5. The two lines below carry those ends down into the body,
    // which starts at 10.5.
    painter.drawArc(QRectF(7 * unit, 2.5 * unit, 10 * unit, 12 * unit), 0, 180 * 16);
    painter.drawLine(QPointF(7 * unit, 8.5 * unit), QPointF(7 * unit, 11 * unit));
    painter.drawLine(QPointF(17 * unit, 8.5 * unit), QPointF(17 * unit, 11 * unit));
    painter.setPen(QPen(palette.color(QPalette::Shadow), unit));
    painter.setBrush(QColor(0xd4, 0xa0, 0x17));
    painter.drawRoundedRect(QRectF(4 * unit, 10.5 * unit, 16 * unit, 12 * unit), 2 * unit, 2 * unit);
    painter.setBrush(palette.color(QPalette::Shadow));
    // The keyhole is a round head with a narrow slot under it, both filled with the shadow colour.
    painter.drawEllipse(QPointF(12 * unit, 15.5 * unit), 1.6 * unit, 1.6 * unit);
    painter.drawRect(QRectF(11.4 * unit, 16 * unit, 1.2 * unit, 3.5 * unit));
    return pixmap;
}

} // namespace

TFmInputPassword::TFmInputPassword(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Пароль для шифрования"));
    // Nothing of the program's brings up another window over it while it is open.
    PasswordPromptWatch::markAsPasswordPrompt(*this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The Windows hint and the fixed size keep the user from resizing the window; only
    // setConfirmation changes its height.
    setFixedSize(DesignWidth, DesignHeight);

    auto *panel = new GradientPanel(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    Image1 = new QLabel(panel);
    Image1->setFixedSize(ImageSide, ImageSide);
    Image1->setScaledContents(true);
    const QIcon themed = QIcon::fromTheme(QStringLiteral("dialog-password"));
    // The theme's icon is used when there is one. Otherwise the padlock is drawn with this
    // dialog's palette, so its outlines follow the theme. Scaled contents keep either image at
    // ImageSide.
    Image1->setPixmap(themed.isNull() ? drawnPadlock(ImageSide, palette())
                                      : themed.pixmap(ImageSide, ImageSide));

    RzMaskEditPassword = new QLineEdit(panel);
    RzMaskEditPassword->setFixedWidth(FieldWidth);
    QFont fieldFont = RzMaskEditPassword->font();
    fieldFont.setPixelSize(FieldFontPixels);
    RzMaskEditPassword->setFont(fieldFont);
    RzMaskEditPassword->setEchoMode(QLineEdit::Password);
    // Styles mask with their own dot; the field masks with "*".
    RzMaskEditPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    RzMaskEditPassword->setAccessibleName(QStringLiteral("Пароль"));

    BitBtnClearEdit = new QToolButton(panel);
    BitBtnClearEdit->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear"),
                                              style()->standardIcon(QStyle::SP_LineEditClearButton)));
    BitBtnClearEdit->setToolTip(QStringLiteral("Очистить"));
    BitBtnClearEdit->setAccessibleName(QStringLiteral("Очистить"));
    BitBtnClearEdit->setAutoRaise(true);
    // Tab goes from the field to the buttons that end the dialog; the mouse reaches this one.
    BitBtnClearEdit->setFocusPolicy(Qt::ClickFocus);

    RzCheckBoxViewPass = new QCheckBox(QStringLiteral("Показать пароль"), panel);
    RzCheckBoxViewPass->setAccessibleName(RzCheckBoxViewPass->text());

    RzBitBtnOk = new QPushButton(QStringLiteral("Ок"), panel);
    RzBitBtnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    RzBitBtnOk->setAccessibleName(RzBitBtnOk->text());
    // As the default button, Ok takes Enter pressed in either field.
    RzBitBtnOk->setDefault(true);

    RzBitBtnClose = new QPushButton(QStringLiteral("Закрыть"), panel);
    RzBitBtnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    RzBitBtnClose->setAccessibleName(RzBitBtnClose->text());

    // The repeat row: its field ends where the password field ends.
    auto *repeatRow = new QWidget(panel);
    repeatRow->setFixedWidth(FieldWidth);
    auto *repeatLayout = new QHBoxLayout(repeatRow);
    repeatLayout->setContentsMargins(0, 0, 0, 0);
    LabelRepeat = new QLabel(QStringLiteral("Повторите пароль:"), repeatRow);
    EditRepeatPassword = new QLineEdit(repeatRow);
    EditRepeatPassword->setFont(fieldFont);
    EditRepeatPassword->setEchoMode(QLineEdit::Password);
    // Copying the style sheet gives the repeat field the same mask character as the password
    // field.
    EditRepeatPassword->setStyleSheet(RzMaskEditPassword->styleSheet());
    EditRepeatPassword->setAccessibleName(LabelRepeat->text());
    LabelRepeat->setBuddy(EditRepeatPassword);
    LabelMismatch = new QLabel(QStringLiteral("Пароли не совпадают."), repeatRow);
    // The warning's red, lightened only as far as a dark theme needs to read it on the panel.
    LabelMismatch->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(Contrast::reaching(QColor(0xb0, 0x00, 0x00), palette().color(QPalette::Window).lighter(112))
                     .name()));
    LabelMismatch->setAccessibleName(LabelMismatch->text());
    LabelMismatch->hide();
    repeatLayout->addWidget(LabelRepeat);
    repeatLayout->addWidget(EditRepeatPassword, 1);
    repeatLayout->addWidget(LabelMismatch);
    // The row starts hidden and only setConfirmation(true) shows it; m_repeatRow keeps the pointer
    // for that.
    repeatRow->hide();
    m_repeatRow = repeatRow;

    for (QPushButton *button : {RzBitBtnOk, RzBitBtnClose})
        button->setMinimumWidth(100);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 22, 12, 16);
    layout->setSpacing(0);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    fieldRow->addWidget(Image1);
    fieldRow->addWidget(RzMaskEditPassword);
    fieldRow->addWidget(BitBtnClearEdit);
    fieldRow->addStretch();
    layout->addLayout(fieldRow);
    auto *repeatLine = new QHBoxLayout;
    // Indenting by the image's width plus the row spacing puts the repeat row's left edge under
    // the password field's.
    repeatLine->addSpacing(ImageSide + fieldRow->spacing());
    repeatLine->addWidget(repeatRow);
    repeatLine->addStretch();
    layout->addSpacing(6);
    layout->addLayout(repeatLine);
    // The stretch takes the spare height, so the button row stays at the bottom whether or not the
    // repeat row shows.
    layout->addStretch();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    // The check box starts under the field's left edge.
    buttonRow->addSpacing(ImageSide + fieldRow->spacing());
    buttonRow->addWidget(RzCheckBoxViewPass);
    buttonRow->addStretch();
    buttonRow->addWidget(RzBitBtnOk);
    buttonRow->addWidget(RzBitBtnClose);
    layout->addLayout(buttonRow);

    // The clear button is left out of the tab chain because it has click focus only. While the
    // repeat row is hidden, Tab passes over its field.
    setTabOrder(RzMaskEditPassword, EditRepeatPassword);
    setTabOrder(EditRepeatPassword, RzCheckBoxViewPass);
    setTabOrder(RzCheckBoxViewPass, RzBitBtnOk);
    setTabOrder(RzBitBtnOk, RzBitBtnClose);

    connect(RzBitBtnOk, &QPushButton::clicked, this, &TFmInputPassword::RzBitBtnOkClick);
    connect(RzBitBtnClose, &QPushButton::clicked, this, &TFmInputPassword::RzBitBtnCloseClick);
    connect(RzCheckBoxViewPass, &QCheckBox::toggled, this, &TFmInputPassword::RzCheckBoxViewPassClick);
    connect(BitBtnClearEdit, &QToolButton::clicked, this, &TFmInputPassword::BitBtnClearEditClick);
}

void TFmInputPassword::setConfirmation(bool on)
{
    m_confirmation = on;
    m_repeatRow->setVisible(on);
    // For example, on gives 728 x 160 and off gives back 728 x 126.
    setFixedSize(DesignWidth, DesignHeight + (on ? RepeatRowHeight : 0));
}

void TFmInputPassword::FormShow()
{
    // Every use starts masked, even if the password was revealed last time, and drops the previous
    // repeat text and mismatch warning.
    RzCheckBoxViewPass->setChecked(false);
    RzMaskEditPassword->setEchoMode(QLineEdit::Password);
    EditRepeatPassword->setEchoMode(QLineEdit::Password);
    EditRepeatPassword->clear();
    LabelMismatch->hide();
    // The text of the previous use stays; selected, so typing replaces it.
    RzMaskEditPassword->selectAll();
    RzMaskEditPassword->setFocus(Qt::OtherFocusReason);
}

void TFmInputPassword::RzBitBtnOkClick()
{
    // On a mismatch the dialog stays open, shows the warning, selects the repeat text for retyping
    // and leaves MPResult as it was. With confirmation off, any text is accepted, an empty one
    // included.
    if (m_confirmation && EditRepeatPassword->text() != RzMaskEditPassword->text()) {
        LabelMismatch->show();
        EditRepeatPassword->selectAll();
        EditRepeatPassword->setFocus(Qt::OtherFocusReason);
        return;
    }
    MPResult = RzMaskEditPassword->text();
    done(int(ModalResult::Ok));
}

void TFmInputPassword::RzBitBtnCloseClick()
{
    // Clearing MPResult lets a caller also see "Закрыть" as an empty password, not only through
    // the result code.
    MPResult.clear();
    done(int(ModalResult::No));
}

void TFmInputPassword::RzCheckBoxViewPassClick()
{
    // One check box drives both fields, so revealing the password shows the repeat text too.
    const QLineEdit::EchoMode mode =
        RzCheckBoxViewPass->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    RzMaskEditPassword->setEchoMode(mode);
    EditRepeatPassword->setEchoMode(mode);
}

void TFmInputPassword::BitBtnClearEditClick()
{
    // Only the password field is emptied; the repeat field keeps its text.
    RzMaskEditPassword->clear();
    RzMaskEditPassword->setFocus(Qt::OtherFocusReason);
}

void TFmInputPassword::reject()
{
    // Sending Esc through RzBitBtnCloseClick gives it the No result and an empty MPResult, in
    // place of QDialog's usual rejection.
    RzBitBtnCloseClick();
}

void TFmInputPassword::showEvent(QShowEvent *event)
{
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only
    // shows that the program asks for move and reset the window, so an open prompt keeps what has
    // been typed.
    if (!event->spontaneous()) {
        // The position is chosen before the window appears, from DesignedPosition, the owner's
        // frame and the free area of the screen.
        move(designedOrCentred(DesignedPosition, frameSizeOf(*this), ownerFrameFor(*this),
                               availableAreaFor(*this)));
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFmInputPassword::closeEvent(QCloseEvent *event)
{
    // QDialog would take the close box for Esc; here it is the third answer and keeps MPResult.
    if (isVisible())
        done(int(ModalResult::Cancel));
    event->accept();
}
