#include "OldLibraryMaker.h"

#include "model/PreviousGenerationStore.h"
#include "store/PersistentStore.h"

#include "foundation/Decimal.h"
#include "foundation/XmlPropertyList.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimeZone>

bool OldLibraryMaker::runSql(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        ADD_FAILURE() << "SQL failed on " << path.toStdString() << ": " << (db ? sqlite3_errmsg(db) : "no database");
    sqlite3_close(db);
    return ok;
}

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (!ok)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return ok;
}

QVariant decimal(const char* text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)));
}

} // namespace

QMap<QString, QByteArray> folderDigest(const QString& folder)
{
    QMap<QString, QByteArray> digest;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        digest.insert(QDir(folder).relativeFilePath(path), hash.result());
    }
    return digest;
}

QDateTime oldDate(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

OldLibraryMaker::OldLibraryMaker(QString packagePath) : m_package(std::move(packagePath))
{
}

qint64 OldLibraryMaker::add(const QString& entity, const QVariantMap& values)
{
    m_rows.append({entity, ++m_lastKey, values});
    return m_lastKey;
}

void OldLibraryMaker::addStoredFile(const QString& uid, const QByteArray& bytes)
{
    m_files.append({uid, bytes});
}

qint64 OldLibraryMaker::addFile(const QString& uid, const QByteArray& bytes, const QVariantMap& storageValues)
{
    QVariantMap values = storageValues;
    values.insert(QStringLiteral("uid"), uid);
    const qint64 storage = add(QStringLiteral("FileStorageEntity"), values);
    addStoredFile(uid, bytes);
    return add(QStringLiteral("FileEntity"), {{QStringLiteral("storage"), storage}});
}

bool OldLibraryMaker::write(const QStringList& leftOutTables)
{
    if (!QDir().mkpath(m_package + QStringLiteral("/Documents"))) {
        ADD_FAILURE() << "cannot make " << m_package.toStdString();
        return false;
    }
    auto model = ManagedObjectModel::fromFile(
        PreviousGenerationStore::modelPathInBundle(ManagedObjectModel::sourceBundlePath()));
    if (!model) {
        ADD_FAILURE() << model.error().description.toStdString();
        return false;
    }
    {
        auto store = PersistentStore::open(storePath(), *model);
        if (!store) {
            ADD_FAILURE() << store.error().description.toStdString();
            return false;
        }
        QList<PersistentStore::Change> changes;
        for (const Row& row : std::as_const(m_rows)) {
            const EntityDescription* entity = (*model)->entity(row.entity);
            if (!entity) {
                ADD_FAILURE() << "no entity " << row.entity.toStdString();
                return false;
            }
            PersistentStore::Change change;
            change.entity = entity;
            change.key = row.key;
            change.values.resize(entity->attributeCount());
            for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
                const int index = entity->indexOfAttribute(it.key());
                if (index < 0) {
                    ADD_FAILURE() << "no attribute " << row.entity.toStdString() << "." << it.key().toStdString();
                    return false;
                }
                change.values[index] = it.value();
            }
            changes.append(change);
        }
        if (auto applied = (*store)->apply(changes); !applied) {
            ADD_FAILURE() << applied.error().description.toStdString();
            return false;
        }
    }
    QByteArray sql = "PRAGMA journal_mode=DELETE;";
    for (const QString& table : leftOutTables)
        sql += "DROP TABLE \"" + table.toUtf8() + "\";";
    if (!runSql(storePath(), sql))
        return false;
    for (const auto& [uid, bytes] : std::as_const(m_files))
        if (!writeFile(m_package + QStringLiteral("/Documents/") + uid, bytes))
            return false;
    if (!m_settings.isEmpty()) {
        const auto plist = XmlPropertyList::serialize(m_settings);
        if (!plist || !writeFile(m_package + QStringLiteral("/Settings.plist"), *plist))
            return false;
    }
    return true;
}

bool OldLibraryMaker::makeSample(const QString& packagePath)
{
    OldLibraryMaker m(packagePath);
    const QString S = QStringLiteral("uid");
    auto text = [](const char* t) { return QString::fromUtf8(t); };

    const qint64 workspace =
        m.add(QStringLiteral("WorkspaceEntity"), {{S, text("ws")}, {QStringLiteral("currencyCode"), text("EUR")}});
    // Categories: an archived one, one without uid (its documents lose the link), one with an empty title.
    const qint64 travel = m.add(QStringLiteral("CategoryEntity"), {{S, text("cat-travel")},
                                                                   {QStringLiteral("title"), text("Reisen")},
                                                                   {QStringLiteral("notes"), text("Bahn & Flug")},
                                                                   {QStringLiteral("workspace"), workspace}});
    const qint64 oldCategory = m.add(QStringLiteral("CategoryEntity"), {{S, text("cat-old")},
                                                                        {QStringLiteral("title"), text("Früher")},
                                                                        {QStringLiteral("archived"), 1},
                                                                        {QStringLiteral("parent"), travel}});
    const qint64 nameless = m.add(QStringLiteral("CategoryEntity"), {{QStringLiteral("title"), text("Ohne Kennung")}});
    m.add(QStringLiteral("CategoryEntity"), {{S, text("cat-empty")}, {QStringLiteral("title"), text("")}});

    // Senders: one with an IBAN, one archived with the flag written as 2 (not YES: not archived).
    const qint64 bahn = m.add(QStringLiteral("SenderEntity"), {{S, text("snd-bahn")},
                                                               {QStringLiteral("title"), text("Deutsche Bahn")},
                                                               {QStringLiteral("iban"), text("DE02120300000000202051")},
                                                               {QStringLiteral("company"), text("DB")}});
    const qint64 odd = m.add(QStringLiteral("SenderEntity"), {{S, text("snd-odd")},
                                                              {QStringLiteral("title"), text("Ödland \"GmbH\"")},
                                                              {QStringLiteral("archived"), 2},
                                                              {QStringLiteral("notes"), text("line1\nline2")}});

    // Tags: one without uid (left out of documents), one archived.
    const qint64 work =
        m.add(QStringLiteral("TagEntity"), {{S, text("tag-work")}, {QStringLiteral("title"), text("work")}});
    const qint64 tax =
        m.add(QStringLiteral("TagEntity"),
              {{S, text("tag-tax")}, {QStringLiteral("title"), text("tax/2023")}, {QStringLiteral("archived"), 1}});
    const qint64 untagged = m.add(QStringLiteral("TagEntity"), {{QStringLiteral("title"), text("no uid")}});

    const qint64 bank1 = m.add(QStringLiteral("BankEntity"), {{QStringLiteral("bic"), text("BYLADEM1001")}});
    const qint64 bank2 =
        m.add(QStringLiteral("BankEntity"), {{QStringLiteral("iban"), text("DE89370400440532013000")}});

    // Files: a PDF, a PNG original without extension and type, a file of 4 bytes, a missing one.
    const qint64 pdf =
        m.addFile(QStringLiteral("file-pdf"), QByteArray("%PDF-1.4 sample bytes"),
                  {{QStringLiteral("uti"), text("com.adobe.pdf")}, {QStringLiteral("extension"), text("pdf")}});
    const qint64 png = m.addFile(QStringLiteral("file-png"), QByteArray("\x89PNG\r\n\x1a\n....", 12));
    const qint64 tiny =
        m.addFile(QStringLiteral("file-tiny"), QByteArray("abcd"),
                  {{QStringLiteral("uti"), text("public.plain-text")}, {QStringLiteral("extension"), text("txt")}});
    const qint64 missingStorage = m.add(QStringLiteral("FileStorageEntity"), {{S, text("file-missing")}});
    const qint64 missing = m.add(QStringLiteral("FileEntity"), {{QStringLiteral("storage"), missingStorage}});
    const qint64 pdf2 =
        m.addFile(QStringLiteral("file-pdf2"), QByteArray("%PDF-1.7 second document"),
                  {{QStringLiteral("uti"), text("com.adobe.pdf")}, {QStringLiteral("extension"), text("pdf")}});

    // 1. A receipt with everything: two tax lines of one rate, one of another, tags, banks, files.
    const qint64 receipt = m.add(QStringLiteral("DocumentEntity"),
                                 {{S, text("doc-receipt")},
                                  {QStringLiteral("title"), text("Fahrkarte Berlin–München")},
                                  {QStringLiteral("name"), text("2023-0001")},
                                  {QStringLiteral("reference"), text("RE 4711")},
                                  {QStringLiteral("content"), text("Deutsche Bahn\nFahrkarte 119,00 EUR")},
                                  {QStringLiteral("notes"), text("Dienstreise")},
                                  {QStringLiteral("currencyCode"), text("EUR")},
                                  {QStringLiteral("metaData"), text("deutsche bahn")},
                                  {QStringLiteral("urlString"), text("https://example.com/ticket?id=1&x=2")},
                                  {QStringLiteral("dateCreated"), oldDate(1678000000123)},
                                  {QStringLiteral("dateUpdated"), oldDate(1679000000000)},
                                  {QStringLiteral("date"), oldDate(1677628800000)},
                                  {QStringLiteral("paymentDate"), oldDate(1678233600000)},
                                  {QStringLiteral("importGroupDate"), oldDate(1678000000000)},
                                  {QStringLiteral("gross"), decimal("119.00")},
                                  {QStringLiteral("amount"), decimal("119")},
                                  {QStringLiteral("tax"), decimal("19.00")},
                                  {QStringLiteral("exchangeRate"), decimal("1")},
                                  {QStringLiteral("net"), decimal("100")},
                                  {QStringLiteral("ocr"), 1},
                                  {QStringLiteral("confirmed"), 1},
                                  {QStringLiteral("inbox"), 1},
                                  {QStringLiteral("credit"), 0},
                                  {QStringLiteral("busy"), 1},
                                  {QStringLiteral("category"), travel},
                                  {QStringLiteral("sender"), bahn},
                                  {QStringLiteral("documentFile"), pdf},
                                  {QStringLiteral("originalFile"), png}});
    m.add(QStringLiteral("TaxValueEntity"), {{QStringLiteral("percent"), decimal("19")},
                                             {QStringLiteral("amount"), decimal("1.90")},
                                             {QStringLiteral("document"), receipt}});
    m.add(QStringLiteral("TaxValueEntity"), {{QStringLiteral("percent"), decimal("19.0")},
                                             {QStringLiteral("amount"), decimal("3.80")},
                                             {QStringLiteral("document"), receipt}});
    m.add(QStringLiteral("TaxValueEntity"), {{QStringLiteral("percent"), decimal("7.7")},
                                             {QStringLiteral("amount"), decimal("0.77")},
                                             {QStringLiteral("document"), receipt}});
    m.add(QStringLiteral("TaxValueEntity"),
          {{QStringLiteral("percent"), decimal("5")}, {QStringLiteral("document"), receipt}});
    m.add(QStringLiteral("DocumentEntityTags"), {{QStringLiteral("document"), receipt}, {QStringLiteral("tag"), work}});
    m.add(QStringLiteral("DocumentEntityTags"), {{QStringLiteral("document"), receipt}, {QStringLiteral("tag"), tax}});
    m.add(QStringLiteral("DocumentEntityTags"),
          {{QStringLiteral("document"), receipt}, {QStringLiteral("tag"), untagged}});
    m.add(QStringLiteral("DocumentEntityBanks"),
          {{QStringLiteral("document"), receipt}, {QStringLiteral("bank"), bank1}});
    m.add(QStringLiteral("DocumentEntityBanks"),
          {{QStringLiteral("document"), receipt}, {QStringLiteral("bank"), bank2}});

    // 2. A credit note in a foreign currency, archived, created before 1970 (negative seconds),
    //    with a category and a sender without link targets of their own (nameless category).
    m.add(QStringLiteral("DocumentEntity"), {{S, text("doc-credit")},
                                             {QStringLiteral("title"), text("Gutschrift")},
                                             {QStringLiteral("credit"), 1},
                                             {QStringLiteral("archived"), 1},
                                             {QStringLiteral("currencyCode"), text("CHF")},
                                             {QStringLiteral("gross"), decimal("-50.5")},
                                             {QStringLiteral("amount"), decimal("-47.25")},
                                             {QStringLiteral("exchangeRate"), decimal("0.935643")},
                                             {QStringLiteral("tax"), decimal("0")},
                                             {QStringLiteral("dateCreated"), oldDate(-10700)},
                                             {QStringLiteral("date"), oldDate(1700000000000)},
                                             {QStringLiteral("category"), nameless},
                                             {QStringLiteral("sender"), odd},
                                             {QStringLiteral("documentFile"), pdf2},
                                             {QStringLiteral("originalFile"), tiny}});
    // 3. A bare document: no uid, no dates, no amounts, no files (an empty text stays empty).
    m.add(QStringLiteral("DocumentEntity"),
          {{QStringLiteral("title"), text("")}, {QStringLiteral("content"), text("")}});
    // 4. A document in the archived category whose stored file is missing, created 10.7 s after 1970.
    m.add(QStringLiteral("DocumentEntity"), {{S, text("doc-missing-file")},
                                             {QStringLiteral("title"), text("Quittung ohne Datei")},
                                             {QStringLiteral("dateCreated"), oldDate(10700)},
                                             {QStringLiteral("category"), oldCategory},
                                             {QStringLiteral("documentFile"), missing},
                                             {QStringLiteral("ocr"), 1.0}});

    // What the conversion leaves behind.
    m.add(QStringLiteral("ContactEntity"), {{S, text("person")}, {QStringLiteral("lastName"), text("Muster")}});
    m.add(QStringLiteral("DocumentTypeEntity"), {{S, text("type-invoice")}, {QStringLiteral("mode"), text("invoice")}});
    m.add(QStringLiteral("PaymentEntity"), {{S, text("payment")}, {QStringLiteral("document"), receipt}});
    m.add(QStringLiteral("TaxRateEntity"), {{S, text("rate-19")}, {QStringLiteral("taxPercent"), decimal("19")}});

    m.setSettings({{QStringLiteral("QYDefaultCurrency"), text("CHF")},
                   {QStringLiteral("QYPrefRatesVAT"), QVariantList{8.1, qlonglong(19), 2.6}},
                   {QStringLiteral("SepaDebitorName"), text("Muster AG")},
                   {QStringLiteral("SepaDebitorIBAN"), text("CH9300762011623852957")},
                   {QStringLiteral("SepaDebitorBIC"), qlonglong(12)},
                   {QStringLiteral("JournalViewPerYear"), qlonglong(0)},
                   {QStringLiteral("exportPattern"), QByteArray("abc")},
                   {QStringLiteral("referencePattern"), QByteArray("ab")},
                   {QStringLiteral("referenceCounter"), qlonglong(4711)},
                   {QStringLiteral("recentImportDate"), oldDate(1700000000000)},
                   {QStringLiteral("ExportCSV"), true},
                   {QStringLiteral("ReportShowSum"), true},
                   {QStringLiteral("ReportSign"), qlonglong(1)},
                   {QStringLiteral("ReportTitle"), text("Reisekosten 2023")}});
    return m.write();
}

bool OldLibraryMaker::makeLarge(const QString& packagePath, int documents)
{
    OldLibraryMaker m(packagePath);
    const QString S = QStringLiteral("uid");
    QList<qint64> categories, senders, tags;
    for (int i = 0; i < 20; ++i) {
        categories.append(
            m.add(QStringLiteral("CategoryEntity"), {{S, QStringLiteral("cat-%1").arg(i)},
                                                     {QStringLiteral("title"), QStringLiteral("Category %1").arg(i)}}));
        tags.append(m.add(QStringLiteral("TagEntity"), {{S, QStringLiteral("tag-%1").arg(i)},
                                                        {QStringLiteral("title"), QStringLiteral("tag%1").arg(i)}}));
    }
    for (int i = 0; i < 200; ++i)
        senders.append(m.add(QStringLiteral("SenderEntity"),
                             {{S, QStringLiteral("snd-%1").arg(i)},
                              {QStringLiteral("title"), QStringLiteral("Sender %1").arg(i)},
                              {QStringLiteral("iban"), QStringLiteral("DE%1").arg(i, 20, 10, QLatin1Char('0'))}}));
    for (int i = 0; i < documents; ++i) {
        const QString uid = QStringLiteral("doc-%1").arg(i);
        const qint64 file = m.addFile(QStringLiteral("file-%1").arg(i),
                                      QByteArray("%PDF-1.4 document ") + QByteArray::number(i) + QByteArray(200, 'x'),
                                      {{QStringLiteral("uti"), QStringLiteral("com.adobe.pdf")},
                                       {QStringLiteral("extension"), QStringLiteral("pdf")}});
        const qint64 document =
            m.add(QStringLiteral("DocumentEntity"),
                  {{S, uid},
                   {QStringLiteral("title"), QStringLiteral("Invoice %1").arg(i)},
                   {QStringLiteral("content"), QStringLiteral("Invoice %1 text of the page").arg(i)},
                   {QStringLiteral("currencyCode"), QStringLiteral("EUR")},
                   {QStringLiteral("gross"), QVariant::fromValue(Decimal(qint64(1000 + i)) / Decimal(100))},
                   {QStringLiteral("tax"), QVariant::fromValue(Decimal(qint64(190 + i % 7)) / Decimal(100))},
                   {QStringLiteral("dateCreated"), oldDate(1600000000000 + qint64(i) * 3600000)},
                   {QStringLiteral("date"), oldDate(1600000000000 + qint64(i) * 86400000)},
                   {QStringLiteral("category"), categories.at(i % categories.size())},
                   {QStringLiteral("sender"), senders.at(i % senders.size())},
                   {QStringLiteral("documentFile"), file}});
        m.add(QStringLiteral("TaxValueEntity"),
              {{QStringLiteral("percent"), QVariant::fromValue(Decimal(19))},
               {QStringLiteral("amount"), QVariant::fromValue(Decimal(qint64(190 + i % 7)) / Decimal(100))},
               {QStringLiteral("document"), document}});
        for (int t = 0; t < 2; ++t)
            m.add(QStringLiteral("DocumentEntityTags"), {{QStringLiteral("document"), document},
                                                         {QStringLiteral("tag"), tags.at((i + t * 7) % tags.size())}});
    }
    return m.write();
}
