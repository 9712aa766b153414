#pragma once

#include "model/BaseSchema.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class ManagedObjectContext;

// An observed import folder of one computer (`did` names the computer).
class SourceSchema : public BaseSchema
{
public:
    static constexpr const char16_t* kEntityName = u"SourceSchema";
    using BaseSchema::BaseSchema;

    void awakeFromInsert() override;

    // This computer's records, inactive ones too, deleted ones not; empty when the fetch fails.
    static QList<SourceSchema*> zqAllActiveWithMoc(ManagedObjectContext* moc);

    // The folder: resolved from the bookmark in `pattern`, else from `folderPath`; an empty URL
    // when neither gives one. Once resolved, a record's folder is kept (by uid) for the rest of
    // the run, from any thread.
    QUrl folderURL() const;
    // The name of the image that stands for the record's mode: "Files" (0), "Mail" (1), "Folder"
    // (any other); nothing without a mode.
    std::optional<QString> image() const;
    // The folder's path with the home folder as "~"; empty without a folder.
    QString subTitle() const;
    // Whether files may be removed from the folder after their import: when the record says so,
    // or when the folder holds no visible entry.
    bool canDeleteAfterImport() const;
};
