#pragma once

#include <QString>

class DocumentSchema;

// The document-kind switch without its window: debit (0), credit (1) or plain document (2); a
// document type wins over the credit flag.
class DocumentKind
{
public:
    static int segmentValue(const DocumentSchema* document);
    static void setSegmentValue(DocumentSchema* document, int value);
    // "inout.debit", "inout.credit" or "inout.document".
    static QString segmentTitleKey(const DocumentSchema* document);
    // The control is 30 points narrower than the pane, each of the three segments a third of it.
    static int controlWidth(int paneWidth) { return paneWidth - 30; }
    static int segmentWidth(int paneWidth) { return controlWidth(paneWidth) / 3; }
};
