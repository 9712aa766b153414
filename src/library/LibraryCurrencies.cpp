/*
 * Assembles the choices of a currency pop-up as one flat list of name maps. supportedCurrencies
 * fetches the codes in use from the store on each call, while the code table is built once and
 * shared. The rows all pass through entry, so the separator has the same shape as a currency.
 */
#include "library/LibraryCurrencies.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include "model/FetchPredicates.h"
#include "store/Predicate.h"

#include <QSet>

#include <algorithm>

const QStringList& LibraryCurrencies::currencyCodeTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The adjacent literals join into one text: each line but the last must end in a space,
    // or two codes would fuse, as in BBDBDT.
    static const QStringList table =
        QStringLiteral(
            "ADP AED AFA AFN ALK ALL AMD ANG AOA AOK AON AOR ARA ARL ARM ARP ARS ATS AUD AWG AZM AZN BAD BAM BAN BBD "
            "BDT BEC BEF BEL BGL BGM BGN BGO BHD BIF BMD BND BOB BOL BOP BOV BRB BRC BRE BRL BRN BRR BRZ BSD BTC BTN "
            "BTS BUK BWP BYB BYN BYR BZD CAD CDF CHF CHW CLE CLF CLP CNH CNX CNY COP COU CRC CSD CSK CUC CUP CVE CYP "
            "CZK DASH DDM DEM DJF DKK DOGE DOP DZD EAC ECS ECV EEK EGP EMC EQE ERN ESA ESB ESP ETB ETH EUR FCT FIM FJD "
            "FKP FRF FTC GBP GEK GEL GHC GHS GIP GMD GNF GNS GQE GRD GTQ GWE GWP GYD HKD HNL HRD HRK HTG HUF IDR IEP "
            "ILP ILR ILS INR IQD IRR ISJ ISK ITL JMD JOD JPY KES KGS KHR KMF KPW KRH KRO KRW KWD KYD KZT LAK LBP LKR "
            "LRD LSL LSM LTC LTL LTT LUC LUF LUL LVL LVR LYD MAD MAF MCF MDC MDL MGA MGF MKD MKN MLF MMK MNT MOP MRO "
            "MRU MTL MTP MUR MVP MVR MWK MXN MXP MXV MYR MZE MZM MZN NAD NGN NIC NIO NLG NMC NOK NPR NVC NXT NZD OMR "
            "PAB PEI PEN PES PGK PHP PKR PLN PLZ PPC PTE PYG QAR RHD ROL RON RSD RUB RUR RWF SAR SBD SCR SDD SDG SDP "
            "SEK SGD SHP SIT SKK SLL SOS SRD SRG SSP STD STN STR SUR SVC SYP SZL THB TJR TJS TMM TMT TND TOP TPE TRL "
            "TRY TTD TWD TZS UAH UAK UGS UGX USD USN USS UYI UYP UYU UZS VEB VEF VND VNN VTC VUV WST XAF XAG XAU XBA "
            "XBB XBC XBD XCD XDR XEU XFO XFU XMR XOF XPD XPF XPM XPT XRE XRP XSU XTS XUA XXX YDD YER YUD YUM YUN YUR "
            "ZAL ZAR ZMK ZMW ZRN ZRZ ZWD ZWL ZWR")
            .split(QLatin1Char(' '));
    return table;
}

QVariantMap LibraryCurrencies::entry(const QString& code)
{
    return {{QStringLiteral("name"), code}};
}

QVariantList LibraryCurrencies::supportedCurrencies(ManagedObjectContext* moc, const QString& libraryCurrency)
{
    QVariantList result{entry(libraryCurrency)};

    QStringList inUse;
    if (moc) {
        const PredicatePtr predicate = Predicate::parse(
            kNotDeletedNotArchivedPredicate + QStringLiteral(" AND currencyCode <> %@ AND confirmed == TRUE"),
            {libraryCurrency});
        QSet<QString> seen;
        // The block fills local variables by reference, so it must have finished before the sort
        // below. Only strings leave it, no managed objects.
        moc->performAndWait([&] {
            for (ManagedObject* object : moc->zqFetch(QString::fromUtf16(DocumentSchema::kEntityName), predicate)) {
                const QString code = object->value(attr::currencyCode).toString();
                // Documents without a code add no row, and a repeated code adds one. With EUR as
                // the library currency and documents in USD, CHF and USD, the sorted group is CHF,
                // USD.
                if (!code.isEmpty() && !seen.contains(code)) {
                    seen.insert(code);
                    inUse.append(code);
                }
            }
        });
        std::sort(inUse.begin(), inUse.end());
    }
    for (const QString& code : std::as_const(inUse))
        result.append(entry(code));

    // An ordinary row, so a consumer can tell it from a currency only by its text.
    result.append(entry(QStringLiteral("---")));
    for (const QString& code : currencyCodeTable())
        result.append(entry(code));
    return result;
}
