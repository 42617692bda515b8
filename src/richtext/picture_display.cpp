#include "richtext/picture_display.h"

#include "richtext/rich_text_format.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace {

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
        if (const QSize *known = m_sizes.object(image.name())) {
            natural = *known;
        } else {
            natural = headerSize(resource.toByteArray());
            m_sizes.insert(image.name(), new QSize(natural));
        }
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
    const QString key =
        image.name() + u'@' + QString::number(target.width()) + u'x' + QString::number(target.height());
    const QImage *decoded = m_decoded.object(key);
    if (!decoded && resource.typeId() == QMetaType::QByteArray &&
        !format.hasProperty(RichTextFormat::PictureHeaderProperty)) {
        QByteArray data = resource.toByteArray();
        QBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device);
        // JPEG decodes straight to the smaller size; others are scaled as they are read.
        reader.setScaledSize(target);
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
    if (decoded) {
        painter->drawImage(rect, *decoded);
        return;
    }
    painter->save();
    painter->setPen(QPen(Qt::gray, 0, Qt::DashLine));
    painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}
