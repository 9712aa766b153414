/*
 * Installs up to two translators, one for the program's texts and one for Qt's; a file that does
 * not load is passed over without an error.
 */
#include "foundation/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void Translations::install(QCoreApplication& app)
{
    // The application is the parent and deletes it, so no pointer is kept here.
    auto* own = new QTranslator(&app);
    const bool german = QLocale().language() == QLocale::German;
    if (own->load(german ? QStringLiteral(":/i18n/papyrant_de.qm") : QStringLiteral(":/i18n/papyrant_en.qm")))
        QCoreApplication::installTranslator(own);
    // Qt's own texts (standard buttons), where the system has them.
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}
