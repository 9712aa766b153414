// Libraries whose templates were stored in the earlier form get them rewritten in the keyed-archive
// form when they are opened, and nothing else of their settings changes.
#include "export/ExportServiceRegistration.h"
#include "export/token/QYToken.h"
#include "export/token/TemplateStorage.h"

#include "library/LibraryFixture.h"
#include "library/LibraryTemplates.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

namespace {

const QStringList kTemplates{attr::sTemplateReference,   attr::sTemplateExport,        attr::sTemplatePDFTopLeft,
                             attr::sTemplatePDFTopRight, attr::sTemplatePDFBottomLeft, attr::sTemplatePDFBottomRight,
                             attr::sTemplateBankReason};

// What a template says: its texts and its tokens' kinds, titles, keys and options.
QStringList described(const TokenTemplate& tokenTemplate)
{
    QStringList parts;
    for (const TemplateElement& element : tokenTemplate) {
        if (const auto* text = std::get_if<QString>(&element))
            parts << QStringLiteral("'") + *text + QStringLiteral("'");
        else if (const auto& token = std::get<std::shared_ptr<QYToken>>(element))
            parts << token->className() + QLatin1Char(':') + token->title() + QLatin1Char(':') + token->key()
                         + QLatin1Char(':') + token->option().value_or(QStringLiteral("-"));
    }
    return parts;
}

class StoredTemplatesUpgradeTest : public librarytest::LibraryFixture
{
protected:
    static SettingsSchema& settings(QYTabrinoLibrary& library) { return *library.settingsShare(); }
};

TEST_F(StoredTemplatesUpgradeTest, EarlierTemplatesAreRewrittenOnceWhenTheLibraryOpens)
{
    // The package was made before the export layer served templates: they are in the earlier form.
    QMap<QString, QStringList> before;
    QVariantMap otherSettings;
    {
        auto library = open(computerA);
        ASSERT_TRUE(library);
        for (const QString& key : kTemplates) {
            const QString text = settings(*library).stringValue(key);
            const auto current = zqTemplateInCurrentForm(text);
            ASSERT_TRUE(current) << key.toStdString() << " is not in the earlier form";
            before.insert(key, described(*zqTemplateUnserialize(text)));
        }
        otherSettings = settings(*library).values();
        library->close();
    }

    registerExportServices();
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString client = library->sync()->localClientId();
    QVariantMap rewritten;
    for (const QString& key : kTemplates) {
        SCOPED_TRACE(key.toStdString());
        const QString text = settings(*library).stringValue(key);
        EXPECT_FALSE(zqTemplateInCurrentForm(text)) << "still in the earlier form";
        const auto tokenTemplate = zqTemplateUnserialize(text);
        ASSERT_TRUE(tokenTemplate);
        EXPECT_EQ(described(*tokenTemplate), before.value(key));
        rewritten.insert(key, text);
    }
    // Only the templates changed, and the change reached this computer's transactions.
    QVariantMap after = settings(*library).values();
    // The record's and the sync engine's own bookkeeping of the change aside.
    for (const QString& key : kTemplates
                                  + QStringList{QStringLiteral("dateUpdated"), QStringLiteral("syncHistory_"),
                                                QStringLiteral("syncTime_")}) {
        after.remove(key);
        otherSettings.remove(key);
    }
    for (auto it = otherSettings.cbegin(); it != otherSettings.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(after.keys(), otherSettings.keys());
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        return holdsRecord(recordsOfClient(client), QString::fromUtf16(SettingsSchema::kSingletonUid),
                           attr::sTemplateExport, rewritten.value(attr::sTemplateExport));
    }));
    library->close();
    library.reset();

    // Opened again, nothing is left to rewrite.
    auto again = open(computerA);
    ASSERT_TRUE(again);
    for (const QString& key : kTemplates)
        EXPECT_EQ(settings(*again).stringValue(key), rewritten.value(key)) << key.toStdString();
    again->close();
    unregisterExportServices();
}

} // namespace
