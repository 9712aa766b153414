#include "import/OcrTextRecognizer.h"

#include "import/ocr/SearchablePDF.h"

std::optional<QByteArray> OcrTextRecognizer::makeSearchablePDF(const QByteArray& data, const QString& uti)
{
    return ::makeSearchablePDF(data, uti);
}
