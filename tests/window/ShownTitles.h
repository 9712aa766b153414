#pragma once

#include "window/DocumentListModel.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

// The titles of the rows the model shows once the query in flight has ended.
inline QStringList shownTitles(DocumentListModel& model)
{
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !model.isLoading(); }));
    QStringList list;
    for (int i = 0; i < model.rowCount(); ++i)
        list.append(model.rowAt(i)->text("title"));
    return list;
}
