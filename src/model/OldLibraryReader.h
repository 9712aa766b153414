#pragma once

#include "model/PreviousGenerationStore.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// What the conversion of an old library takes from its store, as plain values. Everything the old
// model holds beyond this (document types, sources, contact persons, payments, bank transactions,
// tax rates, workspaces, references to files outside the package) is left behind.

// A category, a sender or a tag of the old store.
struct OldListedRecord
{
    std::optional<QString> uid;
    std::optional<QString> title;
    std::optional<QString> notes;
    bool archived = false;
    std::optional<QString> iban; // senders only
};

// A document file kept inside the old package: its bytes lie in "Documents/<uid>".
struct OldStoredFile
{
    std::optional<QString> uid;
    std::optional<QString> extension;
    std::optional<QString> uti;
};

struct OldTaxValue
{
    std::optional<Decimal> percent;
    std::optional<Decimal> amount;
};

struct OldDocument
{
    std::optional<QString> uid;
    std::optional<QString> title;
    std::optional<QString> name;
    std::optional<QString> reference;
    std::optional<QString> content;
    std::optional<QString> notes;
    std::optional<QString> currencyCode;
    std::optional<QString> metaData;
    std::optional<QString> urlString;
    std::optional<QDateTime> dateCreated;
    std::optional<QDateTime> date;
    std::optional<QDateTime> paymentDate;
    std::optional<QDateTime> importGroupDate;
    bool credit = false;
    bool inbox = false;
    bool archived = false;
    bool ocr = false;
    bool confirmed = false;
    std::optional<Decimal> gross;
    std::optional<Decimal> amount;
    std::optional<Decimal> tax;
    std::optional<Decimal> exchangeRate;
    // The uid of the related category and sender; nothing when there is none or it has no uid.
    std::optional<QString> categoryUid;
    std::optional<QString> senderUid;
    QStringList tagUids;                       // tags without uid left out
    QList<OldTaxValue> taxValues;              // in the order the store keeps them
    QStringList bankIbans;                     // the banks' IBANs that are there, in the order the store keeps them
    std::optional<OldStoredFile> documentFile; // the storage of the document's file
    std::optional<OldStoredFile> originalFile;
};

struct OldLibrary
{
    QList<OldListedRecord> categories;
    QList<OldListedRecord> senders;
    QList<OldDocument> documents;
    QList<OldListedRecord> tags;
};

// Reads the records of an open old store. A fetch that fails fails the whole reading: a library
// converted from part of its store would look complete and lose the rest.
OldStoreResult<OldLibrary> readOldLibrary(PreviousGenerationStore& store);

// The same with the documents read in stretches of `stretch` rows and handed to `document` one by
// one, in store order, instead of being kept: a library of a million documents is converted in
// the memory of one stretch. `listed` gets the categories, senders and tags before the first
// document; the result holds them too, and no documents. Either callback answers false to stop
// the reading (its caller knows why); the result is then a success.
OldStoreResult<OldLibrary> readOldLibrary(PreviousGenerationStore& store, qint64 stretch,
                                          const std::function<bool(const OldLibrary&)>& listed,
                                          const std::function<bool(OldDocument&&)>& document);
