#include "import/QYImportGrandTotal.h"

#include "foundation/FileSystem.h"
#include "foundation/MuraLogger.h"
#include "foundation/PropertyList.h"

#include <algorithm>

Result<QVariantList, QString> QYImportGrandTotal::invoicesFromFile(const QString& path)
{
    QByteArray data;
    const FileResult<void> read = FileSystem::local()->readFile(path, PropertyList::kMaxBytes, data);
    if (!read.ok()) {
        MuraLogger::warning(QStringLiteral("#import GrandTotal file not read: ") + read.error().message);
        return Failure{QStringLiteral("Cannot read the file exported by GrandTotal.")};
    }
    if (data.trimmed().isEmpty())
        return Failure{QStringLiteral("Did not receive data from GrandTotal")};
    const auto records = PropertyList::parse(data);
    if (!records) {
        MuraLogger::warning(QStringLiteral("#import GrandTotal file is no property list: ") + records.error().message);
        return Failure{QStringLiteral("The file holds no invoices exported by GrandTotal.")};
    }
    const QVariantList list = records->toList();
    if (records->typeId() != QMetaType::QVariantList
        || !std::all_of(list.cbegin(), list.cend(),
                        [](const QVariant& item) { return item.typeId() == QMetaType::QVariantMap; })) {
        MuraLogger::warning(QStringLiteral("Invalid plist format for GrandTotal import"));
        return Failure{QStringLiteral("The file holds no invoices exported by GrandTotal.")};
    }
    return list;
}
