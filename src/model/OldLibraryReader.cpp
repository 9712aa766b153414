#include "model/OldLibraryReader.h"

#include <QHash>

namespace {

// The rows of one entity in store order, found by key.
struct Table
{
    QList<OldRecord> rows;
    QHash<qint64, qsizetype> positions;

    const OldRecord* find(qint64 key) const
    {
        const auto it = positions.constFind(key);
        return it == positions.constEnd() ? nullptr : &rows.at(*it);
    }
};

OldStoreResult<Table> fetchTable(PreviousGenerationStore& store, const QString& entity)
{
    auto records = store.fetch(entity);
    if (!records)
        return Failure{records.error()};
    Table table;
    table.rows = std::move(*records);
    table.positions.reserve(table.rows.size());
    for (qsizetype i = 0; i < table.rows.size(); ++i)
        table.positions.insert(table.rows.at(i).key, i);
    return table;
}

// Link rows (or inverse to-one rows) grouped by the document they belong to, in store order.
OldStoreResult<QHash<qint64, QList<OldRecord>>> byDocument(PreviousGenerationStore& store, const QString& entity)
{
    auto records = store.fetch(entity);
    if (!records)
        return Failure{records.error()};
    QHash<qint64, QList<OldRecord>> map;
    for (OldRecord& r : *records) {
        const qint64 document = r.relation(QStringLiteral("document"));
        if (document)
            map[document].append(std::move(r));
    }
    return map;
}

OldListedRecord listed(const OldRecord& r, bool withIban)
{
    OldListedRecord out;
    out.uid = r.text(QStringLiteral("uid"));
    out.title = r.text(QStringLiteral("title"));
    out.notes = r.text(QStringLiteral("notes"));
    out.archived = r.flag(QStringLiteral("archived"));
    if (withIban)
        out.iban = r.text(QStringLiteral("iban"));
    return out;
}

std::optional<QString> uidOf(const Table& table, qint64 key)
{
    const OldRecord* record = table.find(key);
    return record ? record->text(QStringLiteral("uid")) : std::nullopt;
}

} // namespace

OldStoreResult<OldLibrary> readOldLibrary(PreviousGenerationStore& store)
{
    OldLibrary library;
    auto categories = fetchTable(store, QStringLiteral("CategoryEntity"));
    auto senders = fetchTable(store, QStringLiteral("SenderEntity"));
    auto tags = fetchTable(store, QStringLiteral("TagEntity"));
    auto files = fetchTable(store, QStringLiteral("FileEntity"));
    auto storages = fetchTable(store, QStringLiteral("FileStorageEntity"));
    auto banks = fetchTable(store, QStringLiteral("BankEntity"));
    auto taxValues = byDocument(store, QStringLiteral("TaxValueEntity"));
    auto bankLinks = byDocument(store, QStringLiteral("DocumentEntityBanks"));
    auto tagLinks = byDocument(store, QStringLiteral("DocumentEntityTags"));
    auto documents = store.fetch(QStringLiteral("DocumentEntity"));
    for (const OldStoreError* error :
         {categories ? nullptr : &categories.error(), senders ? nullptr : &senders.error(),
          tags ? nullptr : &tags.error(), files ? nullptr : &files.error(), storages ? nullptr : &storages.error(),
          banks ? nullptr : &banks.error(), taxValues ? nullptr : &taxValues.error(),
          bankLinks ? nullptr : &bankLinks.error(), tagLinks ? nullptr : &tagLinks.error(),
          documents ? nullptr : &documents.error()}) {
        if (error)
            return Failure{*error};
    }
    for (const OldRecord& r : categories->rows)
        library.categories.append(listed(r, false));
    for (const OldRecord& r : senders->rows)
        library.senders.append(listed(r, true));
    for (const OldRecord& r : tags->rows)
        library.tags.append(listed(r, false));

    auto storedFile = [&](qint64 fileKey) -> std::optional<OldStoredFile> {
        const OldRecord* file = files->find(fileKey);
        const OldRecord* storage = file ? storages->find(file->relation(QStringLiteral("storage"))) : nullptr;
        if (!storage)
            return std::nullopt;
        return OldStoredFile{storage->text(QStringLiteral("uid")), storage->text(QStringLiteral("extension")),
                             storage->text(QStringLiteral("uti"))};
    };

    library.documents.reserve(documents->size());
    for (const OldRecord& r : *documents) {
        OldDocument d;
        d.uid = r.text(QStringLiteral("uid"));
        d.title = r.text(QStringLiteral("title"));
        d.name = r.text(QStringLiteral("name"));
        d.reference = r.text(QStringLiteral("reference"));
        d.content = r.text(QStringLiteral("content"));
        d.notes = r.text(QStringLiteral("notes"));
        d.currencyCode = r.text(QStringLiteral("currencyCode"));
        d.metaData = r.text(QStringLiteral("metaData"));
        d.urlString = r.text(QStringLiteral("urlString"));
        d.dateCreated = r.date(QStringLiteral("dateCreated"));
        d.date = r.date(QStringLiteral("date"));
        d.paymentDate = r.date(QStringLiteral("paymentDate"));
        d.importGroupDate = r.date(QStringLiteral("importGroupDate"));
        d.credit = r.flag(QStringLiteral("credit"));
        d.inbox = r.flag(QStringLiteral("inbox"));
        d.archived = r.flag(QStringLiteral("archived"));
        d.ocr = r.flag(QStringLiteral("ocr"));
        d.confirmed = r.flag(QStringLiteral("confirmed"));
        d.gross = r.decimal(QStringLiteral("gross"));
        d.amount = r.decimal(QStringLiteral("amount"));
        d.tax = r.decimal(QStringLiteral("tax"));
        d.exchangeRate = r.decimal(QStringLiteral("exchangeRate"));
        d.categoryUid = uidOf(*categories, r.relation(QStringLiteral("category")));
        d.senderUid = uidOf(*senders, r.relation(QStringLiteral("sender")));
        for (const OldRecord& link : tagLinks->value(r.key))
            if (auto uid = uidOf(*tags, link.relation(QStringLiteral("tag"))))
                d.tagUids.append(*uid);
        for (const OldRecord& value : taxValues->value(r.key))
            d.taxValues.append({value.decimal(QStringLiteral("percent")), value.decimal(QStringLiteral("amount"))});
        for (const OldRecord& link : bankLinks->value(r.key)) {
            if (const OldRecord* bank = banks->find(link.relation(QStringLiteral("bank"))))
                if (auto iban = bank->text(QStringLiteral("iban")))
                    d.bankIbans.append(*iban);
        }
        d.documentFile = storedFile(r.relation(QStringLiteral("documentFile")));
        d.originalFile = storedFile(r.relation(QStringLiteral("originalFile")));
        library.documents.append(std::move(d));
    }
    return library;
}
