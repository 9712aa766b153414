// The import of the invoices of the invoicing program GrandTotal: its records mapped to the
// document JSON form and handed to the JSON import.
#include "import/QYImport.h"

#include "import/GrandTotalRecords.h"
#include "import/QYImportSession.h"

#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <algorithm>

void QYImport::importFromGrandTotal(const QVariant& records, bool showAllDuplicates)
{
    MuraLogger::info(QStringLiteral("Start importing entries from GT"));
    // No batch end: the documents are saved one by one, and a batch of records tells nothing.
    auto session = std::make_shared<QYImportSession>();
    // The records are the invoicing program's own invoices; their duplicate keys let them change
    // only the dates and amounts of the documents made from them before.
    session->allowRecordUpdates = true;
    session->localPdfFiles = true;
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectTreeNode, QStringLiteral("filter/recent"));

    const QVariantList list = records.toList();
    if (records.typeId() != QMetaType::QVariantList
        || !std::all_of(list.cbegin(), list.cend(),
                        [](const QVariant& item) { return item.typeId() == QMetaType::QVariantMap; })) {
        MuraLogger::warning(QStringLiteral("Invalid plist format for GrandTotal import"));
        return;
    }
    for (const QVariant& item : list) {
        const auto object = GrandTotalRecords::importObject(item.toMap(), showAllDuplicates);
        if (!object) {
            MuraLogger::warning(QStringLiteral("Item without UID found in GrandTotal import"));
            continue;
        }
        MuraLogger::info(QStringLiteral("Importing GrandTotal entry with UID: ")
                         + object->value(QStringLiteral("id")).toString());
        // The whole entry holds the client, amounts and the electronic invoice with its bank
        // details: only for debugging.
        MuraLogger::debug(QStringLiteral("Importing GrandTotal entry: ") + zqJSONString(*object));
        addImportWithJson(*object, session);
    }
}
