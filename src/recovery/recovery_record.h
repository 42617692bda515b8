#pragma once

#include "document/doc_types.h"
#include "richtext/text_list.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// What a recovery file holds: an editor window's unsaved content and what it takes to reopen it
// as it was, so that Save afterwards writes where and how the user expects. The record is only
// ever stored encrypted; the password is part of it because the document's own container needs
// it again.
struct RecoveryRecord
{
    QString fileName;     // the window's file, or its "Без имени~N" name
    QString title;        // the caption as it was
    TType_doc type = TType_doc::Rtf;
    std::uint16_t version = 0;
    DocStyleState style;  // map styles and flag
    bool plainText = false;
    TextEncoding encoding = TextEncoding::CodePage;
    bool ageDocument = false;
    std::int32_t untitledNumber = 0;
    QString password;
    QDateTime savedAt;    // when this autosave was taken
    QByteArray content;   // what saving the document would write: RTF or text

    // Overwrites the password and the content before they are let go.
    void wipe();
};

QByteArray encodeRecoveryRecord(const RecoveryRecord &record);
// nullopt for bytes that are not a whole record of a version this program reads.
std::optional<RecoveryRecord> decodeRecoveryRecord(QByteArrayView bytes);
