#include "app/CurrencyChoices.h"

#include <unicode/ucal.h>
#include <unicode/ucurr.h>

#include <cfloat>

namespace {

// The code as ICU takes it: three letters, NUL-terminated; longer codes are not ISO codes.
bool isoCode(const QString& code, UChar (&out)[4])
{
    if (code.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = code.at(i).unicode();
    out[3] = 0;
    return true;
}

} // namespace

QString CurrencyChoices::name(const QString& code, const QString& locale)
{
    UChar iso[4];
    if (!isoCode(code, iso))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    UBool choice = false;
    int32_t length = 0;
    const QByteArray localeName = locale.toUtf8();
    const UChar* text = ucurr_getName(iso, localeName.constData(), UCURR_LONG_NAME, &choice, &length, &status);
    // An unknown code comes back as itself.
    if (U_FAILURE(status) || !text || status == U_USING_DEFAULT_WARNING)
        return {};
    const QString result = QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
    return result == code ? QString() : result;
}

bool CurrencyChoices::isCurrent(const QString& code)
{
    UChar iso[4];
    if (!isoCode(code, iso))
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const UDate now = ucal_getNow();
    const UBool available = ucurr_isAvailable(iso, now, now, &status);
    if (U_FAILURE(status))
        return true; // not in the tables at all
    if (available)
        return true;
    // Known as a currency at some time, but not now: withdrawn.
    status = U_ZERO_ERROR;
    const UBool ever = ucurr_isAvailable(iso, U_DATE_MIN, U_DATE_MAX, &status);
    return U_FAILURE(status) || !ever;
}

QString CurrencyChoices::label(const QString& code, const QString& locale)
{
    const QString known = name(code, locale);
    return known.isEmpty() ? code : code + QStringLiteral(" – ") + known;
}

CurrencyChoices::Split CurrencyChoices::split(const QStringList& codes)
{
    Split result;
    for (const QString& code : codes)
        (isCurrent(code) ? result.current : result.withdrawn) << code;
    return result;
}
