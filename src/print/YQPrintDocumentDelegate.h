#pragma once

#include <QList>

#include <memory>

class QWidget;
class YQPrintDocument;
class YQPrintDocumentSection;
class YQPrintPageView;

// The client of a print document; every operation has a default that does nothing.
class YQPrintDocumentDelegate
{
public:
    virtual ~YQPrintDocumentDelegate() = default;
    // Once, on the main thread, after the last page of the last section was laid out.
    virtual void printDocumentDidFinishRenderingPages(YQPrintDocument&, const QList<std::shared_ptr<YQPrintPageView>>&)
    {
    }
    // After the last page of each section, on the layout's thread.
    virtual void printDocumentDidAddSection(YQPrintDocument&, YQPrintDocumentSection&) {}
    // The progress window of queued work is to be shown; true: the delegate showed it.
    virtual bool printDocumentPresentProgressWindow(YQPrintDocument&, QWidget*) { return false; }
    // A print or save has done its work; true: the delegate put the progress window away.
    virtual bool printDocumentDismissProgressWindow(YQPrintDocument&, QWidget*) { return false; }
};
