#pragma once

#include "import/ImportSteps.h"

#include <QString>

// The feature script as an import step: a fresh script object for each document, the document's
// words and text extracted on the import's own thread, and the answer written with populateDoc.
class ScriptFeatureReader : public FeatureReader
{
public:
    explicit ScriptFeatureReader(QString scriptsFolder) : m_scriptsFolder(std::move(scriptsFolder)) {}

    std::optional<QVariantMap> parseFeaturesForImport(const QByteArray& pdf, QYTabrinoLibrary* library) override;
    std::optional<QVariantMap> textForImport(const QByteArray& pdf) override;
    void populateDoc(const QVariantMap& info, DocumentSchema& doc, bool skipValues) override;

private:
    QString m_scriptsFolder;
};
