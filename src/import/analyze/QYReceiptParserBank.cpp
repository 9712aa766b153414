/*
 * Finds IBANs in running text and checks them. A table of country formats feeds both halves: one
 * large pattern that spots candidates by shape, and the lookup by which validateIBAN tests length,
 * character classes and check digits. findBankInfoInText reports pattern matches to the caller's
 * block and collects those that pass validation. masked shortens a number for display.
 */
#include "import/analyze/QYReceiptParserBank.h"

#include "foundation/QYRegex.h"

#include <QHash>
#include <QStringList>

namespace {

// Country, total length, and the runs of the account part: F digit, A letter or digit, U capital letter.
const char* const kCountries =
    "AD 24 F8 A12; AE 23 F19; AL 28 F8 A16; AT 20 F16; AZ 28 U4 A20; BA 20 F16; BE 16 F12; BG 22 U4 F6 A8; "
    "BH 22 U4 A14; BR 29 F23 U1 A1; CH 21 F5 A12; CR 21 F17; CY 28 F8 A16; CZ 24 F20; DE 22 F18; DK 18 F14; "
    "DO 28 U4 F20; EE 20 F16; ES 24 F20; FI 18 F14; FO 18 F14; FR 27 F10 A11 F2; GB 22 U4 F14; GE 22 U2 F16; "
    "GI 23 U4 A15; GL 18 F14; GR 27 F7 A16; GT 28 A24; HR 21 F17; HU 28 F24; IE 22 U4 F14; IL 23 F19; "
    "IS 26 F22; IT 27 U1 F10 A12; KW 30 U4 A22; KZ 20 F3 A13; LB 28 F4 A20; LC 32 U4 F24; LI 21 F5 A12; "
    "LT 20 F16; LU 20 F3 A13; LV 21 U4 A13; MC 27 F10 A11 F2; MD 24 U2 A18; ME 22 F18; MK 19 F3 A10 F2; "
    "MR 27 F23; MT 31 U4 F5 A18; MU 30 U4 F19 U3; NL 18 U4 F10; NO 15 F11; PK 24 U4 A16; PL 28 F24; "
    "PS 29 U4 A21; PT 25 F21; RO 24 U4 A16; RS 22 F18; SA 24 F2 A18; SE 24 F20; SI 19 F15; SK 24 F20; "
    "SM 27 U1 F10 A12; ST 25 F21; TL 23 F19; TN 24 F20; TR 26 F6 A16; VG 24 U4 F16; XK 20 F16; AO 25 F21; "
    "BF 27 F23; BI 16 F12; BJ 28 F24; CI 28 U1 F23; CM 27 F23; CV 25 F21; DZ 24 F20; IR 26 F22; "
    "JO 30 A4 F22; MG 27 F23; ML 28 U1 F23; MZ 25 F21; QA 29 U4 A21; SN 28 U1 F23; UA 29 F25";

struct Country
{
    // Counts country code and check digits too, so it must equal the runs' sum plus 4;
    // validateIBAN relies on this when it indexes `structure`.
    int length = 0;
    QString structure; // one class letter per character of the account part
};

struct Tables
{
    QHash<QString, Country> byCode;
    std::shared_ptr<QYRegex> regex;

    Tables()
    {
        QStringList alternatives;
        // simplified() removes the blank after the semicolon, which would otherwise split off as
        // an empty first field.
        for (const QString& entry : QString::fromLatin1(kCountries).split(u';')) {
            const QStringList fields = entry.simplified().split(u' ');
            Country country;
            country.length = fields[1].toInt();
            // Writes the runs out: "U4 F14" becomes four U followed by fourteen F.
            for (int i = 2; i < fields.size(); ++i)
                country.structure += QString(fields[i].mid(1).toInt(), fields[i][0]);
            byCode.insert(fields[0], country);

            // Country code and two check digits come first, one item per character, so that white
            // space can be allowed between any two.
            QStringList items{QString(fields[0][0]), QString(fields[0][1]), QStringLiteral("\\d"),
                              QStringLiteral("\\d")};
            for (QChar c : country.structure)
                items << (c == u'F'   ? QStringLiteral("[0-9]")
                          : c == u'A' ? QStringLiteral("[0-9A-Za-z]")
                                      : QStringLiteral("[A-Z]"));
            // The `\s*` lets a number match when it is printed in blocks of four or broken across
            // lines.
            alternatives << u'(' + items.join(QStringLiteral("\\s*")) + u')';
        }
        regex = QYRegex::create(alternatives.join(u'|'), QYRegex::kDefaultOptions);
    }
};

const Tables& tables()
{
    // Built once, at the first use, since expanding the table and compiling the pattern is costly;
    // initialisation of a local static is thread-safe.
    static const Tables instance;
    return instance;
}

bool matchesClass(QChar c, QChar cls)
{
    const char16_t u = c.unicode();
    const bool digit = u >= u'0' && u <= u'9';
    const bool upper = u >= u'A' && u <= u'Z';
    switch (cls.unicode()) {
    case u'F': return digit;
    case u'U': return upper;
    // Class A takes capitals and digits alone, because validateIBAN has already raised the letters
    // to upper case.
    default: return digit || upper;
    }
}

} // namespace

bool QYReceiptParserBank::validateIBAN(const QString& text)
{
    // Blanks, dots, hyphens and other separators are dropped, so a number typed in groups is
    // accepted, in lower case as well.
    QString iban;
    iban.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            iban += c.toUpper();
    }
    if (iban.size() < 5)
        return false;
    // An unknown country or a wrong length ends here, before `structure` is indexed.
    const auto country = tables().byCode.constFind(iban.left(2));
    if (country == tables().byCode.constEnd() || iban.size() != country->length)
        return false;
    if (!iban[2].isDigit() || !iban[3].isDigit())
        return false;
    for (qsizetype i = 4; i < iban.size(); ++i)
        if (!matchesClass(iban[i], country->structure[i - 4]))
            return false;
    // ISO 7064 MOD 97-10 over the rearranged number, one digit at a time (the remainder stays small).
    const QString rearranged = iban.mid(4) + iban.left(4);
    int remainder = 0;
    for (QChar c : rearranged) {
        // Letters count from A = 10 to Z = 35.
        const int value = c.isDigit() ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
        // A letter adds two decimal digits, hence the factor 100: remainder 5 followed by B (11)
        // gives 511 % 97 = 26. The largest step, 96 × 100 + 35, fits an int easily.
        remainder = value >= 10 ? (remainder * 100 + value) % 97 : (remainder * 10 + value) % 97;
    }
    return remainder == 1;
}

QList<QVariantMap> QYReceiptParserBank::findBankInfoInText(const QString& text, const Block& block) const
{
    QList<QVariantMap> found;
    tables().regex->enumerateMatchesInString(text, [&](const QYRegexMatch& match, bool&) {
        QString candidate = match.stringValue();
        // Only white space goes; the letters keep the case they have in the text.
        candidate.removeIf([](QChar c) { return c.isSpace(); });
        const QYRegexMatch::Range range = match.match().range();
        // The block also hears of matches that fail the validation below.
        if (block)
            block(text, range.location, range.length, candidate, false, QString(), QString());
        if (!validateIBAN(candidate))
            return;
        // The range covers the match as printed, blanks included: "BE12 3456 7890 1234" spans 19
        // characters for a number of 16. A number that occurs twice is listed twice.
        found.append(QVariantMap{
            {QStringLiteral("iban"), candidate},
            {QStringLiteral("account"), QString()},
            {QStringLiteral("bnc"), QString()},
            {QStringLiteral("valid"), 1},
            {QStringLiteral("range"), QStringLiteral("{%1, %2}").arg(range.location).arg(range.length)},
        });
    });
    return found;
}

QString QYReceiptParserBank::masked(const QString& iban)
{
    // With six characters or fewer, the two first and four last would reveal everything. A longer
    // one such as "BE12345678901234" becomes "BE…1234".
    if (iban.size() <= 6)
        return QStringLiteral("****");
    return iban.left(2) + QStringLiteral("…") + iban.right(4);
}
