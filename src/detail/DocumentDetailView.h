#pragma once

#include "detail/PdfContextMenu.h"
#include "detail/PdfPageCache.h"
#include "detail/ValueAssignment.h"

#include "kit/EditTarget.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class DocumentSchema;
class OperationQueue;
class PdfPageActions;
class PdfView;
class QMenu;
class QYImport;
class QScrollArea;
class QYSplitViewCollapsable;
class QYViewFlipped;
class QYInfoViewController;
class SmartPDFDocumentManagerGeneric;
class UndoManager;

// The detail of one document: its PDF with the found values over the first pages, and the
// assignment of a clicked value to the record, saved at once; the PDF view's context menu with
// its value rows and page actions; files dropped on it imported into the shown document.
class DocumentDetailView : public QWidget, public EditTarget
{
    Q_OBJECT
public:
    using RatesSource = std::function<QList<Decimal>()>;
    // Asks for a PDF or image to append; an empty path cancels.
    using FileChooser = std::function<QString(QWidget* parent)>;
    // Imports dropped files into the document of the uid; whether the drop was taken.
    using DropImport = std::function<bool(const QList<QUrl>& files, const QString& documentUid)>;

    DocumentDetailView(PdfPageCache::FoundSource foundSource, RatesSource rates, QWidget* parent = nullptr);
    ~DocumentDetailView() override;

    // The record and the path of its PDF file; nullptr shows nothing. Showing the same record
    // again changes nothing.
    void setRecord(DocumentSchema* record, const QString& pdfPath);
    // The record with the PDF its asset reference names.
    void setRecord(DocumentSchema* record);
    DocumentSchema* record() const { return m_record; }

    // The key path of the pane field that has the focus ("tax" turns clicks into tax values).
    void setActiveKeyPath(const QString& keyPath);
    const QString& activeKeyPath() const { return m_activeKeyPath; }

    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // The text the list is searched for, marked on the pages shown (none: nothing is marked).
    void setSearchTextSource(std::function<QString()> source);
    void setDropImport(DropImport import) { m_dropImport = std::move(import); }

    PdfView& pdfView() const { return *m_pdfView; }
    QYInfoViewController* infoController() const { return m_info; }
    PdfPageCache& pageCache() { return m_cache; }
    PdfPageActions* pageActions() const { return m_actions.get(); }
    // Nothing while the PDF is being read (see isLoading()).
    SmartPDFDocumentManagerGeneric* pdfModel() const { return m_model.get(); }
    // Whether the shown record's PDF is still being read; a placeholder stands in for it then.
    bool isLoading() const { return m_loading; }
    // The page beside the values; the values side collapses and comes back (doToggleCollapse).
    QYSplitViewCollapsable* splitView() const { return m_split; }
    // The view that holds the page's side.
    QYViewFlipped* pdfSide() const { return m_pdfSide; }
    // The footer (confirm and reject) is hidden while the record is busy (being imported) or the
    // values side is collapsed.
    bool isFooterHidden() const;

    // What a click on the value does, with the modifiers held now.
    ValueAssignment::Outcome assign(const QYFoundElement& element);

    // The context menu for a point of the PDF view, as it would open there (owned by the caller).
    std::unique_ptr<QMenu> contextMenu(const QPoint& viewPoint);
    // The page the last context menu was opened on; the page actions act on it.
    int currentPageIndex() const { return m_currentPageIndex; }
    // A row of the menu, as its action runs.
    void perform(const PdfContextMenu::Item& item, const std::shared_ptr<const QYFoundElement>& element,
                 const QString& selection = {});
    void rotatePage(bool left);
    bool removePage();
    void appendFile();
    // Detaches the PDF and its original from the record; the stored files stay.
    void removePdfDocument();
    bool undoPageEdit();
    bool redoPageEdit();

    // The Edit menu's steps while the focus is on the pages: their edits, then the page's text.
    bool canUndoEdit() const override;
    bool undoEdit() override { return undoPageEdit(); }
    bool canRedoEdit() const override;
    bool redoEdit() override { return redoPageEdit(); }
    QString selectedEditText() const override;

    // Whether a drag of these files would be taken: one PDF or image, which goes into the shown
    // document (a document holds one PDF).
    static bool acceptsFiles(const QList<QUrl>& files);
    // The drop import of the library's import module: the file is imported into the document.
    static DropImport importThrough(std::weak_ptr<QYImport> import);

signals:
    void recordChanged();
    // The edited PDF, stored as the record's new file; then whether it was stored.
    void pdfEdited(const QByteArray& pdf);
    void pdfStored(bool stored);
    // The record's PDF is read and shown.
    void documentShown();
    void footerHiddenChanged(bool hidden);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void load(const QString& pdfPath);
    void showDocument(const SmartPDFDocument::Ptr& document, qint64 bytes);
    void pageEdited();
    void writeBack(const QByteArray& pdf);
    void observe();
    void stopObserving();
    void followRecordFile();
    void postHighlight(const QYFoundElement* element);
    bool pagesHaveFocus() const;

    PdfPageCache m_cache;
    RatesSource m_rates;
    FileChooser m_fileChooser;
    DropImport m_dropImport;
    DocumentSchema* m_record = nullptr;
    QString m_shownAsset; // the asset reference whose file is shown, or our own write-back's
    QString m_activeKeyPath = QStringLiteral("-");
    int m_currentPageIndex = 0;
    QList<int> m_observers;
    std::shared_ptr<const QYFoundElement> m_hovered;
    std::unique_ptr<UndoManager> m_undo;
    std::unique_ptr<SmartPDFDocumentManagerGeneric> m_model;
    std::unique_ptr<PdfPageActions> m_actions;
    std::unique_ptr<OperationQueue> m_loader;
    quint64 m_loadGeneration = 0;
    bool m_loading = false;
    QYSplitViewCollapsable* m_split = nullptr;
    QYViewFlipped* m_pdfSide = nullptr;
    QScrollArea* m_scroll = nullptr;
    PdfView* m_pdfView = nullptr;
    std::shared_ptr<DocumentDetailView*> m_self;
    QYInfoViewController* m_info = nullptr;
};
