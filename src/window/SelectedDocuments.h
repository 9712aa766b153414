#pragma once

#include <QList>

#include <memory>

class DocumentSchema;
class LibraryWindow;
class ManagedObjectContext;
class QYTabrinoLibrary;

// The documents selected in a window's list, in row order, as live records of the context.
QList<DocumentSchema*> selectedDocuments(const LibraryWindow& window, ManagedObjectContext& context);

// The current library, the one a window without a library of its own works on.
std::shared_ptr<QYTabrinoLibrary> currentWindowLibrary();
