#include "richtext/picture_display.h"

#include "richtext/rich_text_format.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace {

// Lengths in a document are pixels at 96 dpi (see rtf_units.h).
constexpr double DocumentDpi = 96.0;

// Where nothing tells the size of a picture we cannot show.
constexpr QSizeF PlaceholderSize(64, 64);

QVariant resourceOf(QTextDocument *document, const QTextImageFormat &format)
{
    return document->resource(QTextDocument::ImageResource, QUrl(format.name()));
}

QSize headerSize(const QByteArray &bytes)
{
    QByteArray data = bytes;
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    return QImageReader(&device).size();
}

} // namespace

PictureDisplay::PictureDisplay(QObject *parent) : QObject(parent)
{
    // Costs are kibibytes, so the limit fits an int.
    m_decoded.setMaxCost(int(CacheBytes >> 10));
    m_sizes.setMaxCost(4096);
}

PictureDisplay *PictureDisplay::install(QTextDocument *document)
{
    auto *display = new PictureDisplay(document);
    document->documentLayout()->registerHandler(QTextFormat::ImageObject, display);
    return display;
}

QSizeF PictureDisplay::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    // Sizes are pixels at 96 dpi; a printer's layout measures in its own, finer pixels.
    const QPaintDevice *device = document->documentLayout()->paintDevice();
    const QSizeF size = documentSize(document, format);
    return device ? QSizeF(size.width() * device->logicalDpiX() / DocumentDpi,
                           size.height() * device->logicalDpiY() / DocumentDpi)
                  : size;
}

QSize PictureDisplay::naturalSize(const QString &name, const QByteArray &bytes)
{
    if (const QSize *known = m_sizes.object(name))
        return *known;
    const QSize natural = headerSize(bytes);
    m_sizes.insert(name, new QSize(natural));
    return natural;
}

QSizeF PictureDisplay::documentSize(QTextDocument *document, const QTextFormat &format)
{
    const QTextImageFormat image = format.toImageFormat();
    QSizeF size(image.width(), image.height());
    if (size.width() > 0 && size.height() > 0)
        return size;
    QSize natural;
    const QVariant resource = resourceOf(document, image);
    if (resource.typeId() == QMetaType::QImage) {
        natural = resource.value<QImage>().size();
    } else if (resource.typeId() == QMetaType::QByteArray &&
               !format.hasProperty(RichTextFormat::PictureHeaderProperty)) {
        natural = naturalSize(image.name(), resource.toByteArray());
    }
    if (!natural.isValid() || natural.isEmpty())
        return {size.width() > 0 ? size.width() : PlaceholderSize.width(),
                size.height() > 0 ? size.height() : PlaceholderSize.height()};
    // One side given: the other keeps the picture's proportions.
    if (size.width() > 0)
        return {size.width(), size.width() * natural.height() / natural.width()};
    if (size.height() > 0)
        return {size.height() * natural.width() / natural.height(), size.height()};
    return QSizeF(natural);
}

QString PictureDisplay::contentKey(const QString &name, const QByteArray &bytes)
{
    // The bytes are held with their digest, so a name whose bytes were replaced is hashed anew.
    const auto known = m_contentKeys.constFind(name);
    if (known != m_contentKeys.cend() && known->bytes.constData() == bytes.constData() &&
        known->bytes.size() == bytes.size())
        return known->key;
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    m_contentKeys.insert(name, {bytes, key});
    return key;
}

void PictureDisplay::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                                const QTextFormat &format)
{
    const QTextImageFormat image = format.toImageFormat();
    const QVariant resource = resourceOf(document, image);
    if (resource.typeId() == QMetaType::QImage) {
        painter->drawImage(rect, resource.value<QImage>());
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize target = (rect.size() * ratio).toSize().expandedTo(QSize(1, 1));
    const QImage *decoded = nullptr;
    if (resource.typeId() == QMetaType::QByteArray &&
        !format.hasProperty(RichTextFormat::PictureHeaderProperty)) {
        const QByteArray data = resource.toByteArray();
        // Never larger than the picture's own pixels: a scaled-up copy only costs memory, and
        // on a printer every copy of a picture drawn from the same image is embedded once.
        QSize size = target;
        const QSize natural = naturalSize(image.name(), data);
        if (natural.isValid() && !natural.isEmpty())
            size = size.boundedTo(natural);
        const QString key = contentKey(image.name(), data) + u'@' + QString::number(size.width()) + u'x' +
                            QString::number(size.height());
        decoded = m_decoded.object(key);
        if (!decoded) {
            QByteArray bytes = data;
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            QImageReader reader(&device);
            // JPEG decodes straight to a smaller size; others are scaled as they are read.
            if (size != natural)
                reader.setScaledSize(size);
            QImage picture = reader.read();
            if (!picture.isNull()) {
                const qint64 cost = std::max<qint64>(picture.sizeInBytes() >> 10, 1);
                if (cost > m_decoded.maxCost()) {
                    painter->drawImage(rect, picture); // larger than the whole cache: not kept
                    return;
                }
                auto *held = new QImage(std::move(picture));
                m_decoded.insert(key, held, cost);
                decoded = held;
            }
        }
    }
    if (decoded) {
        painter->drawImage(rect, *decoded);
        return;
    }
    painter->save();
    painter->setPen(QPen(Qt::gray, 0, Qt::DashLine));
    painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}
