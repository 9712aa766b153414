#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class YQPrintDocument;
class YQPrintDocumentSection;
class YQPrintPageView;

// The preview of a print document: its pages one below the other, narrower ones centred, each
// with a shadow. `render` lays the sections out on a thread of the rendering pool, a page at a
// time; each finished page comes to the main thread, joins the preview and is shown, so the first
// page is there long before the last is laid out and the window stays responsive.
class YQPrintDocumentView : public QWidget
{
    Q_OBJECT
public:
    explicit YQPrintDocumentView(std::shared_ptr<YQPrintDocument> document, QWidget* parent = nullptr);
    ~YQPrintDocumentView() override;

    bool isCompleted() const { return m_completed; }
    const QList<std::shared_ptr<YQPrintPageView>>& pages() const { return m_pages; }
    double pageWidth() const { return m_pageWidth; }
    // The page's size in points, from the layout.
    QSizeF contentSize() const { return m_contentSize; }

    // Starts the layout.
    void render();
    // Places a page laid out for the section below the last one.
    void addPage(const std::shared_ptr<YQPrintPageView>& page);
    // Sizes the view to hold every page.
    void refreshFrame();
    // Screen pixels per point.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The document is going: the layout still running finds no view.
    void detach() { m_document.reset(); }

    QSize sizeHint() const override;

signals:
    // A page joined the preview (main thread).
    void pageAdded(int count);
    void completed();

protected:
    // The layout's loop, on a thread of the rendering pool: a page at a time, each handed to the
    // main thread.
    // `held` is the layout's hold on the document, let go on the main thread at the end.
    static void layOut(const QPointer<YQPrintDocumentView>& view, std::shared_ptr<YQPrintDocument>& held,
                       const QList<std::shared_ptr<YQPrintDocumentSection>>& sections);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::weak_ptr<YQPrintDocument> m_document;
    QList<std::shared_ptr<YQPrintPageView>> m_pages;
    double m_pageWidth = 0;
    double m_zoom = 1;
    QSizeF m_contentSize;
    bool m_completed = false;
};
