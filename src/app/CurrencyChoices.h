#pragma once

#include <QString>
#include <QStringList>

// The currencies the new-library form offers: each with its name in the user's language, the
// currencies in use today first and the withdrawn ones (Soviet rouble, old Turkish lira, …) after
// them, so that the codes a user means are found first.
class CurrencyChoices
{
public:
    // The code's name in the language of `locale` ("Euro"); empty where none is known (digital
    // currencies).
    static QString name(const QString& code, const QString& locale);
    // False for a currency that was withdrawn; true for one in use and one the name tables do
    // not know.
    static bool isCurrent(const QString& code);
    // "EUR – Euro", or the code alone.
    static QString label(const QString& code, const QString& locale);

    struct Split
    {
        QStringList current;
        QStringList withdrawn;
    };
    // The codes in their order, split into those in use and those withdrawn.
    static Split split(const QStringList& codes);
};
