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

// Rows of the tables every document refers to are read in stretches of this many and kept only as
// the few values a document takes from them: whole rows of a large library cost gigabytes.
constexpr qint64 kRowStretch = 5000;

// Calls `take` with every row of the entity, read a stretch at a time.
OldStoreResult<void> forEachRow(PreviousGenerationStore& store, const QString& entity,
                                const std::function<void(const OldRecord&)>& take)
{
    for (qint64 next = 0;;) {
        auto rows = store.fetch(entity, next, kRowStretch);
        if (!rows)
            return Failure{rows.error()};
        for (const OldRecord& r : *rows)
            take(r);
        if (rows->size() < kRowStretch)
            return {};
        next = rows->last().key + 1;
    }
}

// What link rows (or inverse to-one rows) give, grouped by the document they belong to, in store
// order.
template <class Value>
OldStoreResult<QHash<qint64, QList<Value>>> byDocument(PreviousGenerationStore& store, const QString& entity,
                                                       const std::function<Value(const OldRecord&)>& value)
{
    QHash<qint64, QList<Value>> map;
    auto read = forEachRow(store, entity, [&](const OldRecord& r) {
        if (const qint64 document = r.relation(QStringLiteral("document")))
            map[document].append(value(r));
    });
    if (!read)
        return Failure{read.error()};
    return map;
}

// A file row's storage, or a storage row's file, by the row's key.
template <class Value>
OldStoreResult<QHash<qint64, Value>> byKey(PreviousGenerationStore& store, const QString& entity,
                                           const std::function<Value(const OldRecord&)>& value)
{
    QHash<qint64, Value> map;
    auto read = forEachRow(store, entity, [&](const OldRecord& r) { map.insert(r.key, value(r)); });
    if (!read)
        return Failure{read.error()};
    return map;
}

OldListedRecord listedRecord(const OldRecord& r, bool withIban)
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

using Links = QHash<qint64, QList<qint64>>;

// The links of a document are taken out of their tables as it is read: they are not needed again,
// and a converted library's memory need not hold them all till the end.
OldDocument oldDocument(const OldRecord& r, const Table& categories, const Table& senders, const Table& tags,
                        QHash<qint64, QList<OldTaxValue>>& taxValues, Links& bankLinks, Links& tagLinks,
                        const Table& banks, const std::function<std::optional<OldStoredFile>(qint64)>& storedFile)
{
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
    d.categoryUid = uidOf(categories, r.relation(QStringLiteral("category")));
    d.senderUid = uidOf(senders, r.relation(QStringLiteral("sender")));
    for (const qint64 tag : tagLinks.take(r.key))
        if (auto uid = uidOf(tags, tag))
            d.tagUids.append(*uid);
    d.taxValues = taxValues.take(r.key);
    for (const qint64 key : bankLinks.take(r.key)) {
        if (const OldRecord* bank = banks.find(key))
            if (auto iban = bank->text(QStringLiteral("iban")))
                d.bankIbans.append(*iban);
    }
    d.documentFile = storedFile(r.relation(QStringLiteral("documentFile")));
    d.originalFile = storedFile(r.relation(QStringLiteral("originalFile")));
    return d;
}

} // namespace

OldStoreResult<OldLibrary> readOldLibrary(PreviousGenerationStore& store)
{
    QList<OldDocument> documents;
    auto library = readOldLibrary(
        store, 0, [](const OldLibrary&) { return true; },
        [&](OldDocument&& document) {
            documents.append(std::move(document));
            return true;
        });
    if (library)
        library->documents = std::move(documents);
    return library;
}

OldStoreResult<OldLibrary> readOldLibrary(PreviousGenerationStore& store, qint64 stretch,
                                          const std::function<bool(const OldLibrary&)>& listed,
                                          const std::function<bool(OldDocument&&)>& document)
{
    OldLibrary library;
    auto categories = fetchTable(store, QStringLiteral("CategoryEntity"));
    auto senders = fetchTable(store, QStringLiteral("SenderEntity"));
    auto tags = fetchTable(store, QStringLiteral("TagEntity"));
    auto files = byKey<qint64>(store, QStringLiteral("FileEntity"),
                               [](const OldRecord& r) { return r.relation(QStringLiteral("storage")); });
    auto storages = byKey<OldStoredFile>(store, QStringLiteral("FileStorageEntity"), [](const OldRecord& r) {
        return OldStoredFile{r.text(QStringLiteral("uid")), r.text(QStringLiteral("extension")),
                             r.text(QStringLiteral("uti"))};
    });
    auto banks = fetchTable(store, QStringLiteral("BankEntity"));
    auto taxValues = byDocument<OldTaxValue>(store, QStringLiteral("TaxValueEntity"), [](const OldRecord& r) {
        return OldTaxValue{r.decimal(QStringLiteral("percent")), r.decimal(QStringLiteral("amount"))};
    });
    auto bankLinks = byDocument<qint64>(store, QStringLiteral("DocumentEntityBanks"),
                                        [](const OldRecord& r) { return r.relation(QStringLiteral("bank")); });
    auto tagLinks = byDocument<qint64>(store, QStringLiteral("DocumentEntityTags"),
                                       [](const OldRecord& r) { return r.relation(QStringLiteral("tag")); });
    // The documents' first stretch (all of them without a stretch); the rest follow below.
    const QString documentEntity = QStringLiteral("DocumentEntity");
    auto documents = store.fetch(documentEntity, 0, stretch);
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
        library.categories.append(listedRecord(r, false));
    for (const OldRecord& r : senders->rows)
        library.senders.append(listedRecord(r, true));
    for (const OldRecord& r : tags->rows)
        library.tags.append(listedRecord(r, false));
    if (!listed(library))
        return library;

    auto storedFile = [&](qint64 fileKey) -> std::optional<OldStoredFile> {
        const auto file = files->constFind(fileKey);
        const auto storage = file != files->constEnd() ? storages->constFind(*file) : storages->constEnd();
        if (storage == storages->constEnd())
            return std::nullopt;
        return *storage;
    };

    for (;;) {
        for (const OldRecord& r : *documents)
            if (!document(oldDocument(r, *categories, *senders, *tags, *taxValues, *bankLinks, *tagLinks, *banks,
                                      storedFile)))
                return library;
        if (stretch <= 0 || documents->size() < stretch)
            return library;
        const qint64 next = documents->last().key + 1;
        documents = store.fetch(documentEntity, next, stretch);
        if (!documents)
            return Failure{documents.error()};
    }
}
