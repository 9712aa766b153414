#pragma once

#include "foundation/Decimal.h"
#include "foundation/Result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// What the payment pane puts into a payment QR code: the six values of the payment object.
struct QrPayment
{
    QString currency; // the document's, else the library's, else "EUR"
    std::optional<Decimal> amount;
    QString recipient; // the contact's title, else "NOTPROVIDED"
    QString bic;       // always empty from the pane
    QString iban;
    QString reason; // cut to kMaxReasonLength

    // The payment object handed to the QR script, with exactly the keys "currency", "amount",
    // "recipient", "bic", "iban" and "reason".
    QVariantMap toScriptObject() const;
    static constexpr qsizetype kMaxReasonLength = 69;
};

enum class EpcError {
    NotEuro, // the payment code carries only euro amounts
    MissingIban,
    InvalidIban,
    InvalidBic,
    MissingAmount, // no amount, or not above zero
    InvalidAmount, // more than two places or above 999 999 999.99
    MissingName,
    TooLong, // the whole text beyond the 331 bytes the code may hold
};

// The text of a SEPA credit-transfer payment code: service tag "BCD", version "002", UTF-8,
// "SCT", BIC, name, IBAN, "EUR" and the amount, purpose, structured reference, remittance text,
// one field a line (LF), trailing empty fields left off.
class EpcPayload
{
public:
    static Result<QString, EpcError> text(const QrPayment& payment);

    static constexpr qsizetype kMaxNameLength = 70;
    static constexpr qsizetype kMaxRemittanceLength = 140;
    static constexpr qsizetype kMaxBytes = 331;
};
