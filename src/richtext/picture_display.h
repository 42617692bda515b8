#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

class QTextDocument;

// Shows the pictures of a document whose image resources hold encoded bytes (see
// rich_text_format.h). Qt's own image handler would decode each picture at full size the first
// time it is laid out and put the decoded image in place of the bytes: a document of twenty
// photographs would then hold a gigabyte of pixels and could no longer write its JPEGs back.
// This one reads only a picture's header to lay it out, decodes a picture when it is drawn, at
// the size it is drawn, and keeps a bounded cache of what it decoded; the bytes stay as they
// are. A picture is never decoded larger than its own pixels, and copies of one picture share
// one decoded image: a printer's PDF then embeds each picture once, at its own size. A kind it
// cannot show is drawn as a framed box of its size.
class PictureDisplay : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    // Takes over the image objects of the document's layout; the handler belongs to the document.
    static PictureDisplay *install(QTextDocument *document);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

    // Decoded images held for drawing, at most this many bytes of pixels.
    static constexpr qint64 CacheBytes = qint64(64) << 20;

private:
    explicit PictureDisplay(QObject *parent);

    // The size in document pixels (96 dpi), before the device's resolution.
    QSizeF documentSize(QTextDocument *document, const QTextFormat &format);
    // The picture's own pixel size, read from its header once per name.
    QSize naturalSize(const QString &name, const QByteArray &bytes);
    // Names the picture by its bytes, so copies of one picture share what was decoded.
    QString contentKey(const QString &name, const QByteArray &bytes);

    struct ContentKey
    {
        QByteArray bytes;
        QString key;
    };
    QHash<QString, ContentKey> m_contentKeys;

    QCache<QString, QImage> m_decoded;
    QCache<QString, QSize> m_sizes;
};
