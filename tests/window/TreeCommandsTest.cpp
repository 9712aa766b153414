#include "window/TreeCommands.h"

#include <gtest/gtest.h>

namespace {

using Action = TreeCommands::Action;
using Item = TreeCommands::MenuItem;

TEST(TreeCommandsTest, TheContextMenuOfEachKindOfRow)
{
    const QList<Item> none;
    const QList<Item> recent{{QStringLiteral("Reset List"), Action::ResetRecentList},
                             {QStringLiteral("Last 24h group"), Action::ResetRecentList24h}};
    const auto record = [](bool archived) {
        return QList<Item>{{archived ? QStringLiteral("Unarchive") : QStringLiteral("Archive"), Action::ToggleArchive},
                           {QStringLiteral("Rename"), Action::Rename},
                           {QStringLiteral("Delete"), Action::Delete}};
    };
    const struct
    {
        const char* uid;
        bool hasEntity;
        bool archived;
        QList<Item> items;
    } cases[] = {
        {"journal/trash", false, false, {{QStringLiteral("Empty Trash"), Action::EmptyTrash}}},
        {"contacts", false, false, {{QStringLiteral("New Contact"), Action::AddContact}}},
        {"contacts/unassigned", false, false, {{QStringLiteral("New Contact"), Action::AddContact}}},
        {"categories", false, false, {{QStringLiteral("New Category"), Action::AddCategory}}},
        {"category/unassigned", false, false, {{QStringLiteral("New Category"), Action::AddCategory}}},
        {"tags", false, false, {{QStringLiteral("New Tag"), Action::AddTag}}},
        {"tags/unassigned", false, false, {{QStringLiteral("New Tag"), Action::AddTag}}},
        {"filter/recent", false, false, recent},
        // The other smart rows, the journal and no row at all have no commands.
        {"all", false, false, none},
        {"filter/inbox", false, false, none},
        {"filter/starred", false, false, none},
        {"journal", false, false, none},
        {"", false, false, none},
        {"C1D2", true, false, record(false)},
        {"C1D2", true, true, record(true)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TreeCommands::menuFor(QString::fromLatin1(c.uid), c.hasEntity, c.archived), c.items) << c.uid;
}

} // namespace
