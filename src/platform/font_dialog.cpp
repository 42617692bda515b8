/*
 * Builds a font dialog from a FontChoice, lets the user edit it in widgets, and returns a new
 * FontChoice through choice(). Each control that changes appearance is connected to updateSample,
 * which rebuilds the preview label's font and text colour from the widgets' current state. The
 * colour is kept only in m_color and set through setColor, because no widget stores it. The
 * constructor calls setColor before the sample label exists, so both setColor and updateSample
 * check sample for null, and the constructor draws the first preview itself at the end.
 */
#include "platform/font_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A 28×14 pixmap filled with the colour and outlined in gray; the rectangle is shrunk by one pixel
// on the right and bottom so that the outline falls inside the pixmap.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(28, 14);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

// The combo box shows the names in this order and stores each number as the item's data, which
// choice() returns.
QList<std::pair<int, QString>> FontDialog::charsets()
{
    return {
        {0, QStringLiteral("Западноевропейский")},
        {1, QStringLiteral("По умолчанию")},
        {2, QStringLiteral("Символьный")},
        {204, QStringLiteral("Кириллический")},
        {238, QStringLiteral("Центральноевропейский")},
        {161, QStringLiteral("Греческий")},
        {162, QStringLiteral("Турецкий")},
        {186, QStringLiteral("Балтийский")},
        {177, QStringLiteral("Иврит")},
        {178, QStringLiteral("Арабский")},
        {163, QStringLiteral("Вьетнамский")},
        {222, QStringLiteral("Тайский")},
        {128, QStringLiteral("Японский")},
        {129, QStringLiteral("Корейский")},
        {134, QStringLiteral("Китайский (упрощенное письмо)")},
        {136, QStringLiteral("Китайский (традиционное письмо)")},
        {255, QStringLiteral("OEM/DOS")},
    };
}

FontDialog::FontDialog(const FontChoice &initial, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Шрифт"));

    familyBox = new QFontComboBox(this);
    // setCurrentFont selects the closest face in the list; the edit text set next replaces the
    // shown name, and choice() reads currentText, not currentFont.
    familyBox->setCurrentFont(QFont(initial.family));
    // A face this system lacks keeps its name: the document names it, another system may have it.
    familyBox->setEditText(initial.family);
    familyBox->setAccessibleName(QStringLiteral("Шрифт"));
    sizeBox = new QSpinBox(this);
    // QSpinBox clamps an initial size outside this range to its nearest end.
    sizeBox->setRange(1, 1638);
    sizeBox->setValue(initial.pointSize);
    sizeBox->setAccessibleName(QStringLiteral("Размер"));

    boldBox = new QCheckBox(QStringLiteral("Полужирный"), this);
    italicBox = new QCheckBox(QStringLiteral("Курсив"), this);
    underlineBox = new QCheckBox(QStringLiteral("Подчеркнутый"), this);
    strikeOutBox = new QCheckBox(QStringLiteral("Зачеркнутый"), this);
    boldBox->setChecked(initial.bold);
    italicBox->setChecked(initial.italic);
    underlineBox->setChecked(initial.underline);
    strikeOutBox->setChecked(initial.strikeOut);

    colorButton = new QToolButton(this);
    colorButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    colorButton->setAccessibleName(QStringLiteral("Цвет"));
    // A cancelled colour dialog returns an invalid colour, so the current colour stays.
    connect(colorButton, &QToolButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_color, this, QStringLiteral("Цвет"));
        if (chosen.isValid())
            setColor(chosen);
    });
    // A document without a valid colour starts at black. The sample label does not exist yet, so
    // this call updates only the button.
    setColor(initial.color.isValid() ? initial.color : QColor(Qt::black));

    charsetBox = new QComboBox(this);
    charsetBox->setAccessibleName(QStringLiteral("Набор символов"));
    for (const auto &[number, name] : charsets())
        charsetBox->addItem(name, number);
    // A character set the list does not name is kept as it is.
    if (charsetBox->findData(initial.charset) < 0)
        charsetBox->addItem(QStringLiteral("Набор %1").arg(initial.charset), initial.charset);
    // If the list did not hold the number, it was appended just above, so findData always finds it
    // here; for example, an initial charset of 7 adds an item labelled with 7 and selects it.
    charsetBox->setCurrentIndex(charsetBox->findData(initial.charset));

    sample = new QLabel(QStringLiteral("АаБбЯя AaBbYyZz"), this);
    sample->setMinimumHeight(64);
    sample->setAlignment(Qt::AlignCenter);
    sample->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Шрифт:"), familyBox);
    form->addRow(QStringLiteral("Размер:"), sizeBox);
    auto *styleBox = new QGroupBox(QStringLiteral("Начертание и видоизменение"), this);
    auto *styleLayout = new QHBoxLayout(styleBox);
    // Each checkbox takes its visible text as its accessible name, and each toggle redraws the
    // preview.
    for (QCheckBox *box : {boldBox, italicBox, underlineBox, strikeOutBox}) {
        box->setAccessibleName(box->text());
        styleLayout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &FontDialog::updateSample);
    }
    form->addRow(styleBox);
    form->addRow(QStringLiteral("Цвет:"), colorButton);
    form->addRow(QStringLiteral("Набор символов:"), charsetBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Образец:"), this));
    layout->addWidget(sample);
    layout->addWidget(buttons);

    // The calls to setColor above could not draw the preview, so it is drawn once here, after all
    // widgets exist.
    connect(familyBox, &QFontComboBox::currentFontChanged, this, &FontDialog::updateSample);
    connect(sizeBox, &QSpinBox::valueChanged, this, &FontDialog::updateSample);
    updateSample();
}

// Stores the colour for choice() and shows it on the button as a swatch and as its name in #rrggbb
// form.
void FontDialog::setColor(const QColor &color)
{
    m_color = color;
    colorButton->setIcon(swatch(color));
    colorButton->setText(color.name());
    if (sample)
        updateSample();
}

void FontDialog::updateSample()
{
    // Guards against calls made before the constructor has created the label.
    if (!sample)
        return;
    QFont font = familyBox->currentFont();
    // Only the preview is capped at 48 points, so a large size cannot swell the dialog; a chosen
    // 72 is previewed at 48, and choice() still returns 72.
    font.setPointSize(std::min(sizeBox->value(), 48));
    font.setBold(boldBox->isChecked());
    font.setItalic(italicBox->isChecked());
    font.setUnderline(underlineBox->isChecked());
    font.setStrikeOut(strikeOutBox->isChecked());
    sample->setFont(font);
    QPalette palette = sample->palette();
    // QLabel draws its text in the WindowText colour of its palette.
    palette.setColor(QPalette::WindowText, m_color);
    sample->setPalette(palette);
}

FontChoice FontDialog::choice() const
{
    // The family comes from the edit text, so a face this system lacks is returned unchanged; the
    // charset is the selected item's stored number.
    return {familyBox->currentText(),
            sizeBox->value(),
            boldBox->isChecked(),
            italicBox->isChecked(),
            underlineBox->isChecked(),
            strikeOutBox->isChecked(),
            m_color,
            charsetBox->currentData().toInt()};
}
