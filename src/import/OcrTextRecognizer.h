#pragma once

#include "import/ImportSteps.h"

// Text recognition as an import step: the document (a PDF or an image) with its recognised words
// as an invisible text layer.
class OcrTextRecognizer : public TextRecognizer
{
public:
    std::optional<QByteArray> makeSearchablePDF(const QByteArray& data, const QString& uti) override;
};
