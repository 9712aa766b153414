#include "detail/PaneChoice.h"

#include "model/SettingsSchema.h"

PaneChoice::Settings PaneChoice::Settings::from(const SettingsSchema& settings)
{
    const auto on = [&](const char* key) { return settings.flagValue(QString::fromLatin1(key)).value_or(false); };
    Settings result;
    result.showReference = on("sShowReference");
    result.showTitle = on("sShowTitle");
    result.showTax = on("sShowTax");
    result.showContact = on("sShowContact");
    result.showCategory = on("sShowCategory");
    result.showTag = on("sShowTag");
    result.showNotes = on("sShowNotes");
    result.showPayment = on("sShowPayment");
    result.showBank = on("sShowBank");
    return result;
}

QStringList PaneChoice::names(const Settings& settings, bool isReceipt, bool debug)
{
    QStringList names;
    const auto add = [&](bool shown, const char* name) {
        if (shown)
            names.append(QString::fromLatin1(name));
    };
    add(true, "QYInfoInOutDoc");
    add(settings.showReference, "QYInfoReference");
    add(debug, "QYInfoID");
    add(settings.showTitle, "QYInfoTitle");
    add(true, "QYInfoDate");
    add(isReceipt, "QYInfoGross");
    add(settings.showTax && isReceipt, "QYInfoTaxValues");
    add(settings.showContact, "QYInfoContact");
    add(settings.showCategory, "QYInfoCategory");
    add(settings.showTag, "QYInfoTags");
    add(settings.showNotes, "QYInfoNotes");
    add(settings.showPayment && isReceipt, "QYInfoPayment");
    add(settings.showBank && isReceipt, "QYInfoBank");
    add(debug, "QYInfoDebug");
    return names;
}
