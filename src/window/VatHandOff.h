#pragma once

#include "foundation/Decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class DocumentSchema;

// The German VAT pre-declaration of a set of documents, handed to a tax program: the form's
// figures from the income and expense documents, with the year and the period, as an XML property
// list that the desktop opens with the program registered for it.
class VatHandOff
{
public:
    struct Document
    {
        bool credit = false;
        QDateTime significantDate;
        std::optional<Decimal> net;
        std::optional<Decimal> tax;
        QMap<QString, Decimal> taxDetails; // rate key -> tax

        static Document of(const DocumentSchema& document, bool paymentDateSignificant);
    };

    // {"Ersteller": ..., "UStVA": {"Berichtigung", "Kennziffern", "Veranlagungsjahr",
    // "Voranmeldungszeitraum"}}.
    static QVariantMap declaration(const QList<Document>& documents);
    // "1".."12" for one month, "41".."44" for one quarter of one year, else empty.
    static QString period(const QDate& first, const QDate& last);
    // The amount with a decimal comma; "0,00" for none.
    static QString formatDecimalNumber(const std::optional<Decimal>& value);
    static QByteArray propertyList(const QVariantMap& declaration);

    // Writes the declaration into `folder` as a new ".steuerimport" file and hands it to `open`;
    // the file's path, or nothing when it could not be written.
    static std::optional<QString> handOff(const QVariantMap& declaration, const QString& folder,
                                          const std::function<bool(const QString& path)>& open);
    // Whether the desktop knows a program for the hand-off's files (one registered their type).
    static bool isTaxProgramInstalled();
};
