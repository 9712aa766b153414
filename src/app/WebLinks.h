#pragma once

#include <QString>
#include <QUrl>

// The program's own web pages and how it opens them: with a referral naming the version and,
// for the program's pages, the installation's id. The addresses are settings of the build.
namespace WebLinks {

enum class Page { Help, Newsletter, Videos, Bluesky, Mastodon, Facebook, EInvoiceProduct, PdfProduct };

QUrl address(Page page);
// The help pages of the library window: "/help?ref=papyrant" with the fragment.
QUrl helpPage(const QString& fragment);
// The help page the application settings link to: "/help?ref=app#settings".
QUrl settingsHelpPage();

// The address with "ref=tabrino-<version>" (and "appid=<user id>" after it) added to its query,
// the fragment kept at the end.
QUrl withReferral(const QUrl& url, const QString& version, const QString& userId);

// Opens the address in the desktop's browser, with the referral where the action asks for it.
bool zqOpenUrl(const QUrl& url);
bool openPlain(const QUrl& url);

} // namespace WebLinks
