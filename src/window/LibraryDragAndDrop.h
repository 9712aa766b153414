#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class DocumentSchema;
class LibraryWindow;
class QDropEvent;
class QMimeData;
class QYTabrinoLibrary;

// Drag and drop of one library window: documents dragged out of the document list (to rows of the
// source list, to other libraries, to file managers), drops on source-list rows, and files, PDFs,
// images, addresses and records dropped anywhere else on the window, which go to the import.
class LibraryDragAndDrop : public QObject
{
    Q_OBJECT
public:
    using LibraryLookup = std::function<std::shared_ptr<QYTabrinoLibrary>()>;
    using ErrorReporter = std::function<void(const QString& message)>;

    // Without a lookup the window's library is the current one; without a reporter errors are
    // shown in an alert.
    explicit LibraryDragAndDrop(LibraryWindow* window, LibraryLookup library = {}, ErrorReporter report = {});

    // What a drag of the selected documents carries.
    std::unique_ptr<QMimeData> mimeDataForSelection() const;
    void setErrorReporter(ErrorReporter report) { m_report = std::move(report); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleSourceListDrag(QDropEvent* event, bool drop);
    bool handleWindowDrag(QDropEvent* event, bool drop);
    void startDrag();

    LibraryWindow* m_window;
    // The watched viewports, compared with what an event is for: the filter also sees the events
    // sent while the window's children are taken down, when asking the views for their viewports
    // would reach views already gone.
    QPointer<QWidget> m_sourceViewport;
    QPointer<QWidget> m_listViewport;
    LibraryLookup m_library;
    ErrorReporter m_report;
    QPoint m_pressPosition;
    bool m_pressOnRow = false;
};
