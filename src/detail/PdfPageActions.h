#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class SmartPDFDocumentManagerGeneric;

// The page actions of the PDF view's "PDF Document" menu on the editable model of the shown PDF:
// rotate or remove a page, append the pages of a PDF or an image. Each edit is an undo step of
// the model and is followed, a moment later on the main thread, by the write-back of the whole
// document as the record's new PDF (the write-back reads the document as it is by then).
class PdfPageActions
{
public:
    enum class Action { RotateLeft, RotateRight, RemovePage, AppendDocument, RemoveDocument };
    struct MenuItem
    {
        const char* title; // the localisation key
        Action action;
    };
    // The menu in its order; a separator stands between "Remove page" and "Append PDF document...".
    static QList<MenuItem> menu();

    using WriteBack = std::function<void(const QByteArray& pdf)>;
    PdfPageActions(SmartPDFDocumentManagerGeneric& model, WriteBack writeBack);
    ~PdfPageActions();

    // The page turns by 90 degrees; the write-back starts also when there is no such page.
    void rotate(int page, bool left);
    // Refused (false, nothing written) when the document has fewer than two pages or no such page.
    bool removePage(int page);
    // The pages of a PDF, or one page made of an image, at the end; the number of pages added.
    // The write-back starts also when the file gave nothing.
    int appendFile(const QString& path);
    // Undoes or redoes the last page edit through the model's undo manager, then writes back.
    bool undo();
    bool redo();

private:
    void scheduleWriteBack();

    SmartPDFDocumentManagerGeneric& m_model;
    WriteBack m_writeBack;
    std::shared_ptr<PdfPageActions*> m_self;
};
