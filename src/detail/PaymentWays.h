#pragma once

#include "foundation/Decimal.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The ways the payment pane pays: installed banking programs (none of the supported ones exists
// for this system, so the list is usually empty), then the transfer file and the payment code.
// The chosen way is kept under the user default "QYPrefPayAppID".
class PaymentWays
{
public:
    static inline const QString kSepa = QStringLiteral("sepa");
    static inline const QString kSepaQr = QStringLiteral("sepa_qr");
    static inline const QString kIFinance = QStringLiteral("com.syniumsoftware.ifinance4");

    enum class Way { Help, SepaFile, QrCode, IFinance, Generic };
    // How a stored identifier pays; nothing stored opens the banking help.
    static Way wayFor(const QString& identifier);

    // The installed programs followed by "sepa" and "sepa_qr".
    static QStringList ways(const QStringList& installedPrograms);
    // The stored choice when it is still a way, else the first way (which the caller then stores).
    static QString chosen(const QStringList& ways, const QString& stored);

    struct Transfer
    {
        QString name; // the contact's title
        QString iban;
        std::optional<Decimal> amount;
        QString reason; // normalised
    };
    // Both give an empty URL without a positive amount of whole cents.
    // "ifinance://transfer" with creditorname, iban, amount and, with a reason, remittancetext.
    static QUrl iFinanceUrl(const Transfer& transfer);
    // "bank://singlepayment" with name, iban, amount and reason1 to reason4.
    static QUrl genericUrl(const Transfer& transfer);

    // Every value percent-encoded but the unreserved characters, so that no value can add a key.
    static QString query(const QList<std::pair<QString, QString>>& items);
};
