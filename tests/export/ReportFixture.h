/*
 * Fills a library with receipts that differ in the few values a report shows. A test calls
 * addReceipt() for each one, then save(), and hands the documents list, kept in the order of
 * adding, to the layout or the sheet. The column helper works on copies, so the list passed in
 * stays as it was.
 */
#pragma once

// A real library with receipts for the report's tests: titles, dates, amounts, some with notes
// and some with a PDF file.
#include "app/AppLibraryFixture.h"

#include "model/DocumentSchema.h"

#include "foundation/Decimal.h"
#include "foundation/Localization.h"

#include "../window/TranslationTable.h"

#include <QFile>

namespace reporttest {

struct Receipt
{
    Receipt(QString title, Decimal gross, Decimal tax, bool credit, QString note = {})
        : title(std::move(title)), gross(gross), tax(tax), credit(credit), note(std::move(note))
    {
    }
    QString title;
    Decimal gross;
    Decimal tax;
    bool credit = false;
    QString note;
};

// The column entries with only the named columns visible, in their catalogue order.
inline QVariantList withVisible(const QVariantList& columns, const QStringList& visible)
{
    QVariantList result;
    for (const QVariant& entry : columns) {
        QVariantMap column = entry.toMap();
        // An id missing from the visible list hides its column; a name in the list that fits no
        // column has no effect.
        column.insert(QStringLiteral("hidden"), !visible.contains(column.value(QStringLiteral("id")).toString()));
        result << column;
    }
    return result;
}

class ReportFixture : public apptest::AppLibraryFixture
{
protected:
    void SetUp() override
    {
        Localization::installTable(translationTable("en"));
        AppLibraryFixture::SetUp();
    }
    void TearDown() override
    {
        AppLibraryFixture::TearDown();
        Localization::installTable({});
    }

    DocumentSchema* addReceipt(const Receipt& receipt, const QByteArray& pdf = {})
    {
        DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(moc());
        document->setValue(QStringLiteral("title"), receipt.title);
        // Taken from the list's size before the receipt joins it: the first gets 1 March, the 28th
        // 28 March, the 29th 1 March again.
        document->setValue(QStringLiteral("date"), day(2026, 3, 1 + int(documents.size() % 28)));
        document->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
        document->setValue(QStringLiteral("gross"), QVariant::fromValue(receipt.gross));
        document->setValue(QStringLiteral("tax"), QVariant::fromValue(receipt.tax));
        document->setValue(QStringLiteral("credit"), receipt.credit);
        if (!receipt.note.isEmpty())
            document->setValue(QStringLiteral("notes"), receipt.note);
        document->setValue(QStringLiteral("busy"), false);
        if (!pdf.isEmpty()) {
            EXPECT_TRUE(document->zqAssetSetSyncWithData(pdf, receipt.title + QStringLiteral(".pdf")));
        }
        documents << document;
        return document;
    }

    void save() { ASSERT_TRUE(moc()->zqSaveAndHandleError()); }

    // A file that cannot be opened gives empty data, which addReceipt() takes as a receipt without
    // a PDF.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QList<DocumentSchema*> documents;
};

} // namespace reporttest
