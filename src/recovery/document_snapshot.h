#pragma once

#include "document/document_text.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class IncrementalSave;
class QTextDocument;

// Takes what saving a document would write, on the event loop's thread but a few milliseconds at
// a time, so that typing never waits for a large document. A change to the document while it
// runs spoils the snapshot: it stops and reports it, and the caller tries again later.
class DocumentSnapshot : public QObject
{
    Q_OBJECT

public:
    // Longest stretch the event loop is held for one step.
    static constexpr int SliceMilliseconds = 15;

    DocumentSnapshot(QTextDocument &document, const DocumentText::SaveOptions &options,
                     QObject *parent = nullptr);
    ~DocumentSnapshot() override;

    void start();

signals:
    void finished(const QByteArray &content);
    void spoiled();

private:
    void step();
    void spoil();

    QPointer<QTextDocument> m_document;
    std::unique_ptr<IncrementalSave> m_save;
    bool m_running = false;
};
