#pragma once

#include "window/QYTreeFactory.h"

class ManagedObjectContext;

// Gathers what a tree build needs from a context (normally a private one, off the main thread):
// the library's settings, the group records, the journal's dates and the recent imports' start.
QYTreeFactory::TreeInput readTreeInput(ManagedObjectContext& context, const QDateTime& now, bool showUnconfirmed,
                                       const QHash<int, QStringList>& periodNames);
