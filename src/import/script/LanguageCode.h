#pragma once

#include <QLocale>
#include <QString>

// The language the scripts write in: the two- or three-letter code of the locale's language,
// "en" for a locale without one (the C locale).
QString scriptLanguageCode(const QLocale& locale = QLocale::system());
