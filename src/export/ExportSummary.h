#pragma once

#include <QString>

struct ExportResult;

// What an export tells the user at its end: how many documents went into each file and folder it
// wrote, then what is missing: documents left out of the DATEV package (with the reason), documents
// without their PDF, and files that could not be written.
namespace ExportSummary {

// Whether something chosen is missing from the export, so that the user must be warned.
bool hasProblems(const ExportResult& result);
// The whole message; at most `listed` names in each list, and how many more there are.
QString text(const ExportResult& result, const QString& target, int listed = 20);

} // namespace ExportSummary
