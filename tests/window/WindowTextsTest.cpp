// Every text the library window shows through a key has an English and a German translation: the
// rows of the source list, the filter bar's menus and the commands of both context menus.

#include "window/FilterMenus.h"
#include "window/LibraryWindow.h"
#include "window/QYTreeFactory.h"
#include "window/TreeCommands.h"

#include "foundation/Localization.h"

#include "TranslationTable.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

bool translated(const QString& text)
{
    // A period of the filter menu adds its year behind the translated name.
    return text.startsWith(u'[') && text.indexOf(u']') > 1;
}

QStringList untranslatedNodes(const QList<QYTreeObjectPtr>& nodes)
{
    QStringList missing;
    for (const QYTreeObjectPtr& node : nodes) {
        // Records show their own titles and years their numbers.
        const bool ownTitle = !node->entityUid().isEmpty() || node->kind() == QYTreeObject::Kind::Journal;
        if (!ownTitle && !translated(node->title()))
            missing.append(node->uid() + u'=' + node->title());
        missing += untranslatedNodes(node->children());
    }
    return missing;
}

QStringList untranslatedActions(QMenu* menu)
{
    QStringList missing;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !translated(action->text()))
            missing.append(action->text());
    delete menu;
    return missing;
}

} // namespace

TEST(WindowTextsTest, EveryTextOfTheWindowIsTranslated)
{
    for (const char* language : {"en", "de"}) {
        const QHash<QString, QString> table = translationTable(language, QStringLiteral("["), QStringLiteral("]"));
        ASSERT_GT(table.size(), 100);
        Localization::installTable(table);
        for (const int grouping : {1, 52}) {
            QYTreeFactory::TreeInput input;
            input.showPayment = true;
            input.now = QDateTime(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC);
            input.contacts = {{QStringLiteral("C1"), QStringLiteral("Bolt"), {}, false}};
            input.categories = {{QStringLiteral("K1"), QStringLiteral("Rent"), {}, false}};
            input.tags = {{QStringLiteral("T1"), QStringLiteral("Travel"), {}, false}};
            input.newestImportCreated = input.now;
            input.journalDates = {input.now};
            input.noDateCount = 1;
            input.journal.grouping = grouping;
            input.periodNames = {{1, QStringList(12, QStringLiteral("[month]"))}};
            EXPECT_EQ(untranslatedNodes(QYTreeFactory::generateContent(input)), QStringList()) << language;
        }

        QStringList missing;
        for (const FilterMenus::Button button : {FilterMenus::Period, FilterMenus::Category, FilterMenus::Contact,
                                                 FilterMenus::Tag, FilterMenus::Features}) {
            const QList<FilterItem> items = button == FilterMenus::Period
                                                ? FilterMenus::periodMenu(QDateTime::currentDateTimeUtc(), false,
                                                                          {{1, QStringList(12, QStringLiteral("[m]"))},
                                                                           {3, QStringList(4, QStringLiteral("[q]"))}})
                                            : button == FilterMenus::Features ? FilterMenus::featuresMenu()
                                                                              : FilterMenus::recordMenu(button, {});
            for (const FilterItem& item : items)
                if (!item.separator && !translated(item.title) && !item.title.front().isDigit())
                    missing.append(item.title);
        }
        EXPECT_EQ(missing, QStringList()) << language;

        LibraryWindow window(std::shared_ptr<ManagedObjectContext>(), {});
        for (const char* uid : {"journal/trash", "contacts", "categories", "tags", "filter/recent"})
            EXPECT_EQ(untranslatedActions(window.makeTreeMenu(QString::fromLatin1(uid), &window)), QStringList())
                << language << " " << uid;
        for (const bool archived : {false, true})
            for (const TreeCommands::MenuItem& item : TreeCommands::menuFor(QStringLiteral("C1"), true, archived))
                EXPECT_TRUE(translated(lc(item.titleKey))) << language << " " << item.titleKey.toStdString();
        window.setDocumentOutput({[](const QStringList&) {}, [](const QStringList&) {}});
        EXPECT_EQ(untranslatedActions(window.makeListMenu(&window)), QStringList()) << language;
        auto* journal = new QMenu;
        window.fillJournalMenu(journal);
        EXPECT_EQ(untranslatedActions(journal), QStringList()) << language;
        for (const char* key : {"tree.hideArchived", "Are you sure you want to delete \"%@\"?", "trash.alertTitle",
                                "trash.alertMessage.count", "menu.find", "l.loading", "Search"})
            EXPECT_TRUE(translated(lc(QString::fromLatin1(key)))) << language << " " << key;
    }
    Localization::installTable({});
}
