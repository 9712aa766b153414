#include "export/QYExportDATEV.h"

#include "export/ZipFileWriter.h"

#include "model/DocumentSchema.h"

#include "foundation/AppInfo.h"
#include "foundation/DateUtils.h"
#include "foundation/DecimalUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/TextUtils.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <pugixml.hpp>

#include <sstream>

namespace {

std::string utf8(const QString& text)
{
    return QYExportDATEV::xmlText(text).toStdString();
}

Decimal magnitude(const Decimal& value)
{
    return value.isNegative() ? -value : value;
}

bool loadTemplate(pugi::xml_document& document, const char* name)
{
    QFile file(QStringLiteral(":/datev/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        MuraLogger::warning(QStringLiteral("An important assertion did fail. Please send this error. !!(")
                            + QString::fromLatin1(name) + QLatin1Char(')'));
        return false;
    }
    const QByteArray bytes = file.readAll();
    return document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool save(const pugi::xml_document& document, ZipFileWriter& archive, const QString& name)
{
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return archive.addBytes(name, QByteArray::fromStdString(out.str()));
}

QString pdfPath(const DocumentSchema& document)
{
    const QUrl url = document.zqAssetFileUrl();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

std::optional<QString> format(const QDateTime& date, const char* pattern)
{
    return mura::formatDate(date, QString::fromLatin1(pattern));
}

} // namespace

QString QYExportDATEV::xmlText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t' || c == u'\n' || c == u'\r') {
            clean += u' ';
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean += c;
            clean += text[++i];
        } else if (c.unicode() >= 0x20 && !c.isSurrogate() && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF) {
            clean += c;
        }
    }
    return clean;
}

QString QYExportDATEV::amountText(const Decimal& amount, const QString& currency)
{
    return mura::fixedPointText(amount, mura::currencyMinorDigits(currency));
}

QString QYExportDATEV::currencyOf(const DocumentSchema& document)
{
    const QString own = document.stringValue(QStringLiteral("currencyCode")).trimmed();
    if (!own.isEmpty())
        return own;
    const QString library = document.defaultCurrencyCode();
    return library.isEmpty() ? QStringLiteral("EUR") : library;
}

QString QYExportDATEV::invoiceID(const DocumentSchema& document)
{
    static const QRegularExpression kOutside(QStringLiteral("[^A-Za-z0-9$&%*+\\-/]"));
    for (const QString& source : {document.stringValue(QStringLiteral("reference")),
                                  document.stringValue(QStringLiteral("name")), document.uid()}) {
        const QString id = QString(source).remove(kOutside).left(12);
        if (!id.isEmpty())
            return id;
    }
    return QStringLiteral("Unbekannt");
}

QString QYExportDATEV::uniqueInvoiceID(const DocumentSchema& document, QSet<QString>& used)
{
    const QString id = invoiceID(document);
    QString unique = id;
    for (int n = 2; used.contains(unique); ++n) {
        const QString suffix = QStringLiteral("-%1").arg(n);
        unique = id.left(12 - suffix.size()) + suffix;
    }
    used.insert(unique);
    return unique;
}

QList<std::pair<Decimal, std::optional<Decimal>>>
QYExportDATEV::bookingLines(const Decimal& gross, const QList<std::pair<Decimal, Decimal>>& taxes)
{
    QList<std::pair<Decimal, std::optional<Decimal>>> lines;
    const auto signedLike = [negative = gross.isNegative()](const Decimal& part) { return negative ? -part : part; };
    Decimal remaining = magnitude(gross);
    for (const auto& [rate, stored] : taxes) {
        const Decimal tax = magnitude(stored);
        if (tax.isZero() || rate.isZero())
            continue;
        Decimal part = mura::twoDigits(tax * (Decimal(100) + rate) / rate);
        if (static_cast<float>((part + Decimal::fromString(u"0.05")).toDouble())
            > static_cast<float>(remaining.toDouble()))
            part = remaining;
        remaining -= part;
        lines.append({signedLike(part), rate});
    }
    if (!remaining.isZero())
        lines.append({signedLike(remaining), std::nullopt});
    return lines;
}

void QYExportDATEV::legderElementFromDoc(pugi::xml_node parent, const DocumentSchema& document, const Decimal& amount,
                                         const std::optional<Decimal>& tax, const QString& invoiceID)
{
    const bool credit = document.zqIsCredit();
    pugi::xml_node line = parent.append_child(credit ? "accountsReceivableLedger" : "accountsPayableLedger");
    const auto child = [&](const char* name, const QString& value) {
        line.append_child(name).text().set(utf8(value).c_str());
    };
    child("date", format(document.value(QStringLiteral("date")).toDateTime(), "yyyy-MM-dd").value_or(QString()));
    const QString currency = currencyOf(document);
    child("amount", amountText(amount, currency));
    if (tax)
        child("tax", tax->toString());
    child("currencyCode", currency);
    child("invoiceId", invoiceID.left(12));
    if (const QString iban = document.stringValue(QStringLiteral("iban")); !iban.isEmpty())
        child("iban", iban);
    if (const QString contact = document.zqContactTitle(); !contact.isEmpty())
        child(credit ? "customerName" : "supplierName", contact.left(50));
}

bool QYExportDATEV::exportDATEVForPositions(const QList<DocumentSchema*>& documents, const QString& zipPath,
                                            QStringList* leftOut, int* included)
{
    bool complete = true;
    int bookings = 0;
    // The PDFs go into the archive from where the library keeps them, the XML from memory; every
    // entry carries the export's time, as copies made for the archive would.
    const QDateTime exportTime = QDateTime::currentDateTime();
    ZipFileWriter archive(zipPath, exportTime);
    if (!archive.ok())
        return false;
    pugi::xml_document index;
    const bool haveIndex = loadTemplate(index, "DATEV-Docs-Template.xml");
    pugi::xml_node root = index.document_element();
    root.append_attribute("generatingSystem").set_value(utf8(kGeneratingSystem).c_str());
    root.append_child("header").append_child("date").text().set(
        utf8(format(exportTime, "yyyy'-'MM'-'dd'T'HH':'mm':'ss").value_or(QString())).c_str());
    pugi::xml_node content = root.append_child("content");

    QSet<QString> invoiceIds;
    for (const DocumentSchema* document : documents) {
        const QString currency = currencyOf(*document);
        std::optional<Decimal> gross = document->zqGross();
        if (gross && !gross->isNaN())
            gross = mura::roundedToCurrency(*gross, currency);
        const QDateTime date = document->value(QStringLiteral("date")).toDateTime();
        const QString base = mura::sliceFrom(zqUUID(), 0, -12);
        QString reason;
        if (!gross || gross->isNaN() || gross->isZero())
            reason = document->zqReadIsReceipt() ? QStringLiteral("no amount") : QStringLiteral("a plain document");
        else if (!date.isValid())
            reason = QStringLiteral("no date");
        else if (const QString pdf = pdfPath(*document);
                 pdf.isEmpty() || !archive.addFile(base + QStringLiteral(".pdf"), pdf))
            reason = QStringLiteral("no PDF");
        if (!reason.isEmpty()) {
            MuraLogger::info(QStringLiteral("Skip export of ") + document->uid());
            if (leftOut)
                leftOut->append((document->title().isEmpty() ? document->uid() : document->title())
                                + QStringLiteral(": ") + lc(reason));
            continue;
        }
        ++bookings;
        const bool credit = document->zqIsCredit();
        pugi::xml_node entry = content.append_child("document");
        pugi::xml_node ledger = entry.append_child("extension");
        ledger.append_attribute("xsi:type").set_value(credit ? "accountsReceivableLedger" : "accountsPayableLedger");
        ledger.append_attribute("datafile").set_value(utf8(base + QStringLiteral(".xml")).c_str());
        pugi::xml_node month = ledger.append_child("property");
        month.append_attribute("value").set_value(utf8(format(date, "yyyy-MM").value_or(QString())).c_str());
        month.append_attribute("key").set_value("1");
        pugi::xml_node kind = ledger.append_child("property");
        kind.append_attribute("value").set_value(credit ? "Ausgangsrechnungen" : "Eingangsrechnungen");
        kind.append_attribute("key").set_value("3");
        pugi::xml_node file = entry.append_child("extension");
        file.append_attribute("xsi:type").set_value("File");
        file.append_attribute("name").set_value(utf8(base + QStringLiteral(".pdf")).c_str());

        pugi::xml_document booking;
        if (!loadTemplate(booking, "DATEV-Ledger-Template.xml"))
            continue;
        pugi::xml_node bookingRoot = booking.document_element();
        bookingRoot.append_attribute("generator_info")
            .set_value(utf8(QStringLiteral("%1 %2 (%2)").arg(zqAppName(), zqAppVersion())).c_str());
        bookingRoot.append_attribute("generating_system").set_value(utf8(kGeneratingSystem).c_str());
        const QString id = uniqueInvoiceID(*document, invoiceIds);
        pugi::xml_node consolidate = bookingRoot.append_child("consolidate");
        consolidate.append_attribute("consolidatedAmount").set_value(utf8(amountText(*gross, currency)).c_str());
        consolidate.append_attribute("consolidatedDate")
            .set_value(utf8(format(date, "yyyy-MM-dd").value_or(QString())).c_str());
        consolidate.append_attribute("consolidatedCurrencyCode").set_value(utf8(currency).c_str());
        consolidate.append_attribute("consolidatedInvoiceId").set_value(utf8(id).c_str());
        QList<std::pair<Decimal, Decimal>> taxes;
        for (const TaxDetail& detail : document->zqTaxDetailsList())
            taxes.append({Decimal::fromString(QString::number(detail.percent())), detail.amount()});
        for (const auto& [amount, rate] : bookingLines(*gross, taxes))
            legderElementFromDoc(consolidate, *document, amount, rate, id);
        complete = save(booking, archive, base + QStringLiteral(".xml")) && complete;
    }
    if (haveIndex)
        complete = save(index, archive, QStringLiteral("document.xml")) && complete;
    if (included)
        *included = bookings;
    return archive.commit() && complete;
}
