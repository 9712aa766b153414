/*
 * Answers the records' request for a fingerprint by passing the document to QYClassifier.
 */
#include "import/analyze/ClassifierServices.h"

#include "import/analyze/QYClassifier.h"

QString ClassifierServices::tokenStringForPosition(const DocumentSchema& document)
{
    return QYClassifier::tokenStringForPosition(document);
}
