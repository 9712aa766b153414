#include "import/PasteboardTypes.h"

#include <QMimeData>

namespace PasteboardTypes {

QStringList supportedPasteboardTypes()
{
    return {own3, grandTotal, moneyMoney, pdf, png, jpeg, tiff, uriList, mailMessage};
}

bool containsSupportedType(const QMimeData* data)
{
    if (!data)
        return false;
    const QStringList offered = data->formats();
    const QStringList supported = supportedPasteboardTypes();
    return std::any_of(offered.cbegin(), offered.cend(),
                       [&](const QString& format) { return supported.contains(format); });
}

} // namespace PasteboardTypes
