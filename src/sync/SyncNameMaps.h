#pragma once

#include "foundation/ZQStringMapper.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <array>

// The vocabulary of change records: record class names and their "_type" values, and the attributes
// whose key in a change record differs from their name. Other computers use the same names, so the
// tables are part of the file format. A name without a pair keeps its name in both directions.
using SyncNamePairs = QList<QPair<QString, QString>>; // (internal, external)

class SyncNameMaps
{
public:
    // (record class, "_type"): CategorySchema "category", DocumentSchema "doc", ...
    static const SyncNamePairs& kindPairs();
    // (attribute, key written): archived "hide", urlString "url", ...
    static const SyncNamePairs& fieldWritePairs();
    // The write pairs plus iban <- "ibanString", which older writers used and is only read.
    static const SyncNamePairs& fieldReadPairs();

    // The maps built once per process.
    static const SyncNameMaps& shared();

    // Record class name to "_type" and back; an unknown name is taken unchanged.
    QString typeForEntity(const QString& entityName) const;
    QString entityForType(const QString& type) const;
    // Attribute name to the key written, and a received key to the attribute name.
    QString externalKeyForAttribute(const QString& attribute) const;
    QString attributeForExternalKey(const QString& key) const;

    const ZQStringMapper& mapKind() const { return m_kind; }
    const ZQStringMapper& mapFieldRead() const { return m_fieldRead; }
    const ZQStringMapper& mapFieldWrite() const { return m_fieldWrite; }

private:
    SyncNameMaps();
    ZQStringMapper m_kind;
    ZQStringMapper m_fieldRead;
    ZQStringMapper m_fieldWrite;
    // Per first character (ASCII), a bit for each length (below 64) of a received key that has a
    // pair: most keys of a change record have none, and are passed without a hash lookup.
    std::array<quint64, 128> m_readKeyShapes{};
};

// Attributes whose received values become decimal numbers, and those whose day numbers become dates
// (exact, case-sensitive names after the read mapping).
bool isDecimalKey(QStringView name);
bool isDayDateKey(QStringView name);
