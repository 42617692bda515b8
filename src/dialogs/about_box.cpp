/*
 * Builds a fixed-size, non-modal about dialog: a gradient panel with the program icon on the left
 * and, on the right, a title, a version line and an OK button. Each show the application requests
 * recentres the box on its owner's screen and then refreshes the version text and icon through
 * FormShow. OK only hides the box, so the same instance can be shown again.
 */
#include "dialogs/about_box.h"

#include "dialogs/dialog_placement.h"
#include "dialogs/gradient_panel.h"
#include "platform/contrast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// This size serves as the icon label's fixed size and as the box the picture is scaled into.
constexpr QSize IconArea(166, 156);

// The largest picture the icon has, scaled to fit the area with its proportions kept.
QPixmap programPicture(const QIcon &icon)
{
    QSize largest;
    for (const QSize &size : icon.availableSizes()) {
        if (size.width() * size.height() > largest.width() * largest.height())
            largest = size;
    }
    // Scalable icons list no sizes; they draw at the size asked for.
    const QPixmap pixmap = icon.pixmap(largest.isValid() ? largest : IconArea);
    // A null pixmap is returned unscaled, which leaves the label without a picture.
    if (pixmap.isNull())
        return pixmap;
    return pixmap.scaled(IconArea, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

TAboutBox::TAboutBox(const QString &version, QWidget *parent) : QDialog(parent), m_version(version)
{
    setWindowTitle(QStringLiteral("Визитка"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setFixedSize(419, 210);

    auto *panel = new GradientPanel(this, GradientPanel::Border::FlatRounded);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(panel);

    RzLabel1 = new RaisedLabel(QStringLiteral("Редактор +\nшифрование"), panel);
    QFont titleFont = RzLabel1->font();
    titleFont.setPixelSize(28);
    titleFont.setBold(true);
    RzLabel1->setFont(titleFont);
    QPalette titlePalette = RzLabel1->palette();
    // The designed navy where it reads on the panel's lightest shade; lightened on a dark theme.
    titlePalette.setColor(
        QPalette::WindowText,
        Contrast::reaching(QColor(0x00, 0x00, 0x84), titlePalette.color(QPalette::Window).lighter(112)));
    RzLabel1->setPalette(titlePalette);
    RzLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setFixedSize(IconArea);
    ProgramIcon->setAlignment(Qt::AlignCenter);

    // FormShow replaces this text with the given version on every show.
    RzLabelVer = new RaisedLabel(QStringLiteral("ver 1.0.0.0"), panel);
    QFont versionFont = RzLabelVer->font();
    versionFont.setPixelSize(15);
    RzLabelVer->setFont(versionFont);
    RzLabelVer->setTextInteractionFlags(Qt::NoTextInteraction);

    RzBitBtn1 = new QPushButton(QStringLiteral("Ок"), panel);
    QFont buttonFont = RzBitBtn1->font();
    buttonFont.setBold(true);
    RzBitBtn1->setFont(buttonFont);
    RzBitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    RzBitBtn1->setAccessibleName(RzBitBtn1->text());
    RzBitBtn1->setMinimumWidth(100);
    // As the default button, it is pressed by Enter anywhere in the dialog.
    RzBitBtn1->setDefault(true);

    auto *text = new QVBoxLayout;
    text->setSpacing(6);
    text->addWidget(RzLabel1);
    // The stretch pins the version line and the button to the bottom of the column.
    text->addStretch();
    text->addWidget(RzLabelVer);
    text->addSpacing(6);
    text->addWidget(RzBitBtn1, 0, Qt::AlignRight);

    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    // Stretch 1 gives the text column all the width the icon does not take.
    layout->addLayout(text, 1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TAboutBox::RzBitBtn1Click);
}

void TAboutBox::FormShow()
{
    RzLabelVer->setText(QStringLiteral("ver nc ") + m_version);
    // The application's icon may be set after the box was made.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("accessories-text-editor"));
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    ProgramIcon->setPixmap(programPicture(icon));
    // Focus goes to OK, so Enter or Space closes the box at once.
    RzBitBtn1->setFocus(Qt::OtherFocusReason);
}

void TAboutBox::RzBitBtn1Click()
{
    // Hiding rather than closing keeps the widget for the next show.
    hide();
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Spontaneous shows come from the window system, such as restoring a minimised box, and leave
    // the box's place and contents as they were.
    if (!event->spontaneous()) {
        const QRect screen = availableAreaFor(*this);
        // frameSizeOf includes the title bar and border even before the window system has framed
        // the box, so the whole outer size is centred.
        move(centredOn(screen, frameSizeOf(*this), screen));
        FormShow();
    }
    QDialog::showEvent(event);
}
