#include "export/ReportSettings.h"

#include "model/LocalSchema.h"

ReportSettings ReportSettings::load(const LocalSchema& local, const QString&, const QVariantList& columns)
{
    const auto flag = [&](const char* key) { return local.value(QString::fromLatin1(key)).toBool(); };
    ReportSettings settings;
    settings.titleString = local.value(QStringLiteral("lReportTitle")).toString();
    settings.showSum = flag("lReportSum");
    settings.showSign = flag("lReportSign");
    settings.showLandscape = flag("lReportLandscape");
    settings.attach = flag("lReportAttach");
    settings.attachFormatted = flag("lReportAttachFormatted");
    settings.columns = columns;
    return settings;
}

void ReportSettings::store(LocalSchema& local) const
{
    local.setValue(QStringLiteral("lReportTitle"), titleString);
    local.setValue(QStringLiteral("lReportSum"), showSum);
    local.setValue(QStringLiteral("lReportSign"), showSign);
    local.setValue(QStringLiteral("lReportLandscape"), showLandscape);
    local.setValue(QStringLiteral("lReportAttach"), attach);
    local.setValue(QStringLiteral("lReportAttachFormatted"), attachFormatted);
    local.setZqReportColumns(columns);
}
