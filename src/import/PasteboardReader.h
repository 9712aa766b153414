#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;
class QYImport;
class QYTabrinoLibrary;

// One item of a drop or a paste: the formats it offers and their bytes.
struct PasteboardEntry
{
    QStringList types;
    QHash<QString, QByteArray> data;

    bool has(const QString& type) const { return data.contains(type); }
    QByteArray value(const QString& type) const { return data.value(type); }
};

// The reading side of drops and paste: turns what another program or this one offered into
// imports of one library. One read makes one manual import session for everything it hands over.
// Items are tried in order; per item the first kind it offers decides: own document records, the
// invoicing program's invoices, the banking application's transactions, PDF or image data, a
// file, a web address. Records, invoices and transactions take over the whole read. Main thread.
class PasteboardReader
{
public:
    // The items of a drop or of the clipboard. Every further address of a text/uri-list is an item
    // of its own, as the other platforms hand over one item per file.
    static QList<PasteboardEntry> entriesOf(const QMimeData& data);

    // True when something was handed to `import`, the library's import module (none: nothing is
    // taken). With `existingObjectUID`, a dropped file replaces that document's file (only the
    // first file is taken); without it the source list is asked to show the recent imports.
    static bool read(const QMimeData* data, QYTabrinoLibrary& library, QYImport* import,
                     const QString& existingObjectUID = {});
    // The same over items; nothing stands for a pasteboard that gave no item list.
    static bool read(const std::optional<QList<PasteboardEntry>>& entries, QYTabrinoLibrary& library, QYImport* import,
                     const QString& existingObjectUID = {});
};
