#include "foundation/Localization.h"

#include <gtest/gtest.h>

TEST(Localization, TranslationOrTheKeyItself)
{
    Localization::installTable({{QStringLiteral("Import"), QStringLiteral("Importieren")},
                                {QStringLiteral("Open..."), QStringLiteral("Öffnen…")}});
    EXPECT_EQ(lc(QStringLiteral("Import")), QStringLiteral("Importieren"));
    EXPECT_EQ(lc(QStringLiteral("Open...")), QStringLiteral("Öffnen…"));
    EXPECT_EQ(lc(QStringLiteral("Save...")), QStringLiteral("Save..."));
    EXPECT_EQ(Localization::lookup(QStringLiteral("Save...")), std::nullopt);
    EXPECT_EQ(lc(QString()), QString());

    Localization::installTable({});
    EXPECT_EQ(lc(QStringLiteral("Import")), QStringLiteral("Import"));
}
