#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// Recognises international bank account numbers: the check of one IBAN (country, length and
// account structure of 84 countries, then the MOD 97-10 check digits), and the search for valid
// IBANs in free text. The check is native, so it can only answer true for a valid IBAN.
class QYReceiptParserBank
{
public:
    // Receives every match before it is checked: the text, the match's range, the candidate
    // without white space, false, and the empty account and bank code.
    using Block =
        std::function<void(const QString& text, qsizetype location, qsizetype length, const QString& candidate,
                           bool valid, const QString& account, const QString& bankCode)>;

    // True for a valid IBAN; characters other than letters and digits are ignored, case too.
    static bool validateIBAN(const QString& text);

    // One record per valid IBAN found, in text order: "iban" (the match without white space),
    // "account" and "bnc" (empty), "valid" (1) and "range" ("{location, length}").
    QList<QVariantMap> findBankInfoInText(const QString& text, const Block& block = {}) const;

    // An IBAN as a log line may show it: country code and the last four characters.
    static QString masked(const QString& iban);
};
