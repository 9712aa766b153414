#pragma once

#include <QByteArray>

// Whether a PDF carries files of its own: an embedded-files name tree or associated files named
// by its catalogue. Cheap beside opening the document for its pages; an unreadable file has none.
bool pdfHasEmbeddedFiles(const QByteArray& data);
