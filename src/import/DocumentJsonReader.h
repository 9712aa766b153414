#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class DocumentSchema;

// Applies one object of the document JSON form to a document record (on the record's context
// queue): title, notes, reference, dates, flags, amounts and tax details, tags, category, contact,
// IBAN and the files. The caller finds or creates the record and saves it.
//
// Objects from outside the program (JSON files, pasted records, command payloads) are read with
// `trusted` false: their files come only from "data" inside the object, never from a path or
// address it names. The clone action of the program's own lists reads its own objects trusted.
class DocumentJsonReader
{
public:
    struct Options
    {
        bool isDuplicate = false;
        bool trusted = false;
        // An object from outside may name its PDF ("asset") by the address of a local file: read
        // only when it is a regular file holding a whole PDF.
        bool localPdfFiles = false;
    };

    static void fromJSONObject(DocumentSchema& doc, const QVariantMap& object, Options options);

    // The file of an asset object; nothing when no allowed source has contents.
    struct Asset
    {
        QByteArray data;
        QString name;
        QString mime;
    };
    static std::optional<Asset> assetFromJSON(const QVariantMap& object, bool trusted);

    // A date value unchanged; text in the writer's form ("2024-03-15T00:00:00.000Z") or another
    // ISO 8601 date-time or date; nothing for anything else.
    static std::optional<QDateTime> dateFromJSONValue(const QVariant& value);
};
