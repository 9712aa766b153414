#include "window/SelectedDocuments.h"

#include "window/DocumentListModel.h"
#include "window/LibraryWindow.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include <QItemSelectionModel>
#include <QTableView>

QList<DocumentSchema*> selectedDocuments(const LibraryWindow& window, ManagedObjectContext& context)
{
    QModelIndexList rows = window.documentList()->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<DocumentSchema*> docs;
    for (const QModelIndex& index : rows)
        if (auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(&context, window.documents()->uidAt(index.row())))
            docs.append(doc);
    return docs;
}

std::shared_ptr<QYTabrinoLibrary> currentWindowLibrary()
{
    return QYTabrinoLibrary::currentLibraryQuietly();
}
