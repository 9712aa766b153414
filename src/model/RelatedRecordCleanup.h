#pragma once

#include <QString>

class BaseSchema;

// Clears `documentKey` ("contact" or "category") on every document of the record's context that
// names the record's uid, deleted documents included. Nothing is saved.
void clearDocumentReferences(BaseSchema& record, const QString& documentKey);
