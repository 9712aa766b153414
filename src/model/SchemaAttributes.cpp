#include "model/SchemaAttributes.h"

namespace {

QStringList names(std::initializer_list<const char16_t*> list)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const char16_t* n : list)
        out.append(QString::fromUtf16(n));
    return out;
}

QMap<QString, QStringList> buildTable()
{
    const QStringList base = names({u"archived", u"dateCreated", u"dateUpdated", u"deleted_", u"name", u"notes",
                                    u"syncHistory_", u"syncTime_", u"title", u"type", u"uid"});
    QMap<QString, QStringList> table;
    table.insert(QStringLiteral("CategorySchema"), base);
    table.insert(QStringLiteral("TagSchema"), base);
    table.insert(QStringLiteral("ContactSchema"), base + names({u"iban"}));
    table.insert(QStringLiteral("DocumentTypeSchema"), base + names({u"mode"}));
    table.insert(QStringLiteral("SourceSchema"),
                 base + names({u"active", u"deleteAfterImport", u"did", u"folderPath", u"mode", u"pattern"}));
    table.insert(QStringLiteral("DocumentSchema"),
                 base + names({u"amount",         u"asset",        u"assetOriginal",
                               u"busy",           u"category",     u"confirmed",
                               u"contact",        u"content",      u"credit",
                               u"currencyCode",   u"date",         u"doctype",
                               u"errorMessage",   u"exchangeRate", u"exchangeRateDate",
                               u"gross",          u"iban",         u"importGroupDate",
                               u"metaData",       u"ocr",          u"paymentDate",
                               u"reference",      u"star",         u"statusCode",
                               u"statusMessage",  u"tagsJson",     u"tax",
                               u"taxDetailsJson", u"urlString"}));
    table.insert(QStringLiteral("SettingsSchema"), base
                                                       + names({u"sCurrency",
                                                                u"sDidMigrateFromPlist",
                                                                u"sFeatureCurrency",
                                                                u"sFeatureDateFormatMDY",
                                                                u"sFeaturePages",
                                                                u"sFeaturePlainNumbers",
                                                                u"sFinancialYearDay",
                                                                u"sFinancialYearMonth",
                                                                u"sImportDateRecent",
                                                                u"sJournalViewPerYear",
                                                                u"sPaymentDateSignificant",
                                                                u"sReferenceCounter",
                                                                u"sSepaDebitorBIC",
                                                                u"sSepaDebitorIBAN",
                                                                u"sSepaDebitorName",
                                                                u"sShowBank",
                                                                u"sShowCategory",
                                                                u"sShowContact",
                                                                u"sShowNotes",
                                                                u"sShowPayment",
                                                                u"sShowReference",
                                                                u"sShowTag",
                                                                u"sShowTax",
                                                                u"sShowTitle",
                                                                u"sTaxRatesJson",
                                                                u"sTemplateBankReason",
                                                                u"sTemplateExport",
                                                                u"sTemplatePDFBottomLeft",
                                                                u"sTemplatePDFBottomRight",
                                                                u"sTemplatePDFTopLeft",
                                                                u"sTemplatePDFTopRight",
                                                                u"sTemplateReference"}));
    table.insert(
        QStringLiteral("LocalSchema"),
        base + names({u"lDashboardAmountsNet", u"lExportCSV",       u"lExportColumns", u"lExportDATEV",
                      u"lExportJSON",          u"lExportOriginal",  u"lExportPDF",     u"lExportPDFDuplex",
                      u"lExportPDFFormatted",  u"lExportPDFMode",   u"lExportSign",    u"lExportXLS",
                      u"lExportXLSGrouped",    u"lExportZIP",       u"lReportAttach",  u"lReportAttachFormatted",
                      u"lReportColumns",       u"lReportLandscape", u"lReportSign",    u"lReportSum",
                      u"lReportTitle",         u"lShowArchived",    u"lTemplate"}));
    return table;
}

} // namespace

const QMap<QString, QStringList>& schemaEntityAttributes()
{
    static const QMap<QString, QStringList> table = buildTable();
    return table;
}
