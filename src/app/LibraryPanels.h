#pragma once

#include "library/StateCreate.h"

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

// The panels in which the user picks a library: the open panel, and the panel in which a new
// library is named and placed, with the new-library form below.
namespace LibraryPanels {

struct NewLibraryChoice
{
    QString packagePath;
    StateCreate state;
};

// Starts in the Documents folder (the Downloads folder with "Debug" on), or with the name and
// folder of `place` when one is given; asks before an existing item is replaced. Nothing when
// cancelled.
std::optional<NewLibraryChoice> runNewLibraryPanel(QWidget* parent, const QString& place = {});
// A library package (a folder ending in ".papyrant"); nothing when cancelled.
std::optional<QString> runOpenPanel(QWidget* parent);
// Files to import, several at once; empty when cancelled.
QStringList runImportPanel(QWidget* parent);
// A folder to import with what it holds; empty when cancelled.
QStringList runImportFolderPanel(QWidget* parent);
// A web address to import; its Import button waits for an address it can take. Nothing when
// cancelled.
std::optional<QUrl> runWebAddressPanel(QWidget* parent);
// The http(s) address the user means by the text ("example.com/bill.pdf" is taken as https);
// nothing for an empty text, another scheme or an address without host.
std::optional<QUrl> webAddressToImport(const QString& text);
// A file of invoices exported by the invoicing program GrandTotal; nothing when cancelled.
std::optional<QString> runGrandTotalPanel(QWidget* parent);

} // namespace LibraryPanels
