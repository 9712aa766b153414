#pragma once

#include <QString>
#include <QStringList>

// Lines the log leaves out: those whose message contains one of the strings the user listed (the
// Debug pane of the settings). The log's handlers still see every line. Any thread.
namespace LogFilter {

void setExcludedStrings(const QStringList& strings);
QStringList excludedStrings();
bool isExcluded(const QString& message);

} // namespace LogFilter
