#pragma once

#include "model/TaxRate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

// A sample library: a package whose first transaction holds generated records, with the
// invoices of its documents left in "fake.json" for the first opening to render. The content
// comes from the sample-data script, which this layer reaches through `SampleContentSource`.
namespace SampleLibrary {

inline constexpr int kDocumentCount = 250;
inline const QString kListFileName = QStringLiteral("fake.json");

// The script's answer for `count` documents in the currency and tax rates, or nothing.
using SampleContentSource =
    std::function<std::optional<QVariantMap>(int count, const QString& currency, const QList<double>& taxRates)>;

// One invoice of the list rendered as a PDF (by the e-invoice script of a higher layer), or nothing.
using SamplePdfRenderer = std::function<std::optional<QByteArray>(const QVariantMap& invoice)>;

} // namespace SampleLibrary

class OperationQueue;
class QYTabrinoLibrary;

// Fills the prepared package folder: info.json with new ids, the client's transaction and asset
// folders, transaction 0 with `changes` followed by the content's "items", and "fake.json" with
// the whole content. False when there is no usable content (the package then holds info.json and
// the empty folders) or a folder or "fake.json" cannot be written (the package is then moved to
// the trash and the failure logged).
[[nodiscard]] bool generateFakeData(const QString& packagePath, const QString& currency,
                                    const QMap<QString, TaxRate>& taxRates, const QVariantList& changes,
                                    const SampleLibrary::SampleContentSource& source,
                                    int count = SampleLibrary::kDocumentCount);

// On the first opening of a sample library: one operation per invoice of "fake.json" on `queue`
// (the library's import queue; none: nothing is rendered this time), each attaching its rendered PDF to its document. A
// list that cannot be read stays for the next opening, and so does one whose operations did not all run (the library
// was closed first); otherwise the last operation deletes it.
void createFakePDFFiles(QYTabrinoLibrary& library, OperationQueue* queue,
                        const SampleLibrary::SamplePdfRenderer& renderer);
