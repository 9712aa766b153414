#pragma once

#include <QString>

class SmartPDFDocument;

// Whether a PDF was made by text recognition, so that its text layer is recognised rather than
// written text: told by its Creator, else its Producer, against two fixed lists of patterns.
class QYPDFDocument
{
public:
    static bool isOCRDocument(const QString& creator, const QString& producer);
    static bool isOCRDocument(const SmartPDFDocument& document);
};
