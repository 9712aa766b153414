#pragma once

#include "foundation/Decimal.h"
#include "foundation/Result.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// One credit transfer as the payment pane hands it over: the payer from the library settings, the
// creditor and amount from the document.
struct SepaPayment
{
    QString debitorName;
    QString debitorIban;
    QString debitorBic;   // may be empty
    QString creditorName; // the contact's title; may be empty
    QString creditorIban;
    std::optional<Decimal> amount; // the document's gross
    QString currency;              // the document's, else the library's, else "EUR"
    QString defaultCurrency;       // the library's; "CHF" chooses the Swiss form
    QString reason;                // already normalised; may be empty
};

enum class SepaError {
    MissingDebitor,      // debtor name or IBAN not set up
    MissingCreditorIban, // no IBAN for the creditor
    InvalidDebitorIban,
    InvalidCreditorIban,
    InvalidDebitorBic,
    MissingAmount, // no gross, or not above zero
    InvalidAmount, // beyond what a transfer may carry
    MissingTemplate,
};

// The credit-transfer initiation message (pain.001) filled from its template. Every value is
// checked and escaped, and the template's placeholders are replaced in one pass, so that a value
// that itself looks like a placeholder stays text.
class SepaTransfer
{
public:
    using IdentifierSource = std::function<QString()>;

    // `now` gives the execution day and the creation time; `newIdentifier` the four message identifiers.
    static Result<QString, SepaError> xml(const SepaPayment& payment, const QDateTime& now,
                                          const IdentifierSource& newIdentifier);

    // ":/detail/SEPA-Template-CH.xml" for the default currency CHF, else the EU form.
    static QString templatePath(const QString& defaultCurrency);

    // The amount with exactly two places and a point; nothing when it is missing, not above zero or
    // has more than two places once trailing zeros are dropped.
    static std::optional<QString> amountText(const std::optional<Decimal>& amount);
    // The BIC form: 4 letters bank, 2 letters country, 2 location, optional 3 branch.
    static bool isValidBic(const QString& bic);
    // Text for an XML element or attribute: & < > " ' escaped.
    static QString escape(const QString& text);
    // The IBAN as the message carries it: upper case, no white space.
    static QString compactIban(const QString& iban);
    // Names and texts reduced to the SEPA character set and cut to `maxLength`.
    static QString sepaText(const QString& text, qsizetype maxLength);

    static constexpr qsizetype kMaxNameLength = 70;
    static constexpr qsizetype kMaxReasonLength = 140;
    static constexpr qsizetype kMaxIdentifierLength = 35;
};
