/*
 * Builds the information strip as a raised panel holding a two-row grid of captions and value
 * labels, and formats the caption shown for the encryption date.
 */
#include "dialogs/frame_info_file.h"

#include "platform/contrast.h"
#include "platform/russian_format.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

TFrameInfoFile::TFrameInfoFile(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameInfoFile"));
    setMinimumHeight(57);
    RzPanelHeader = new QFrame(this);
    RzPanelHeader->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);

    auto *nameCaption = new QLabel(QStringLiteral("Имя зашифрованного файла:"), RzPanelHeader);
    auto *dateCaption = new QLabel(QStringLiteral("Дата шифрования:"), RzPanelHeader);
    RzLblNameFile = new QLabel(QStringLiteral("Имя зашифрованного файла:"), RzPanelHeader);
    RzLblDateFile = new QLabel(QStringLiteral("Имя зашифрованного файла:"), RzPanelHeader);
    for (QLabel *value : {RzLblNameFile, RzLblDateFile}) {
        // The value colour is what Contrast::reaching returns for a dark red against this frame's
        // window background, read once when the strip is built.
        value->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg(Contrast::reaching(QColor(0x80, 0x00, 0x00), palette().color(QPalette::Window)).name()));
        // Values can be selected with the mouse and are shown as plain text, so a file name is
        // never read as markup.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setTextFormat(Qt::PlainText);
    }
    // Each value label takes its caption's text as its accessible name.
    RzLblNameFile->setAccessibleName(nameCaption->text());
    RzLblDateFile->setAccessibleName(dateCaption->text());

    auto *grid = new QGridLayout(RzPanelHeader);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->addWidget(nameCaption, 0, 0);
    grid->addWidget(RzLblNameFile, 0, 1);
    grid->addWidget(dateCaption, 1, 0);
    grid->addWidget(RzLblDateFile, 1, 1);
    // The value column takes any spare width.
    grid->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RzPanelHeader);
}

QString encryptionDateCaption(const QDateTime &date)
{
    return RussianFormat::shortDate(date.date()) + QStringLiteral(" Время: ") +
           RussianFormat::longTime(date.time());
}
