#pragma once

#include "model/ImportServices.h"

// What the records ask of the analysis: the fingerprint of a document's text, for the contact and
// category guesses. The program registers one at start-up.
class ClassifierServices : public ImportServices
{
public:
    QString tokenStringForPosition(const DocumentSchema& document) override;
};
