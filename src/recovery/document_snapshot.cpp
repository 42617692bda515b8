#include "recovery/document_snapshot.h"

#include "document/incremental_save.h"

#include <QDeadlineTimer>
#include <QTextDocument>
#include <QTimer>

DocumentSnapshot::DocumentSnapshot(QTextDocument &document, const DocumentText::SaveOptions &options,
                                   QObject *parent)
    : QObject(parent), m_document(&document), m_save(std::make_unique<IncrementalSave>(document, options))
{
    // Any edit, formatting included, or the document going away. Not contentsChange: a document
    // emits that one only once it has a layout.
    connect(&document, &QTextDocument::contentsChanged, this, &DocumentSnapshot::spoil);
    connect(&document, &QObject::destroyed, this, &DocumentSnapshot::spoil);
}

DocumentSnapshot::~DocumentSnapshot() = default;

void DocumentSnapshot::start()
{
    m_running = true;
    QTimer::singleShot(0, this, &DocumentSnapshot::step);
}

void DocumentSnapshot::step()
{
    if (!m_running)
        return;
    if (!m_save->saveUntil(QDeadlineTimer(SliceMilliseconds))) {
        // The rest after the events that waited meanwhile.
        QTimer::singleShot(0, this, &DocumentSnapshot::step);
        return;
    }
    m_running = false;
    emit finished(m_save->finish());
}

void DocumentSnapshot::spoil()
{
    if (!m_running)
        return;
    m_running = false;
    m_save.reset(); // it points into the document
    emit spoiled();
}
