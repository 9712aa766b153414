#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Addresses on this computer and its local network: loopback, link-local, private and unique-local
// ranges, and the unspecified address. What comes from outside (a web address to import, its
// redirects, a page's sub-resources) must not reach services there, which trust their callers
// because they are near: a router's admin page, a database, this program's own server. A host the
// user allows by hand ("AllowedLocalHosts" in the settings, names or addresses separated by commas)
// is reached all the same.
class LocalDestinations
{
public:
    explicit LocalDestinations(const QStringList& allowedHosts = {});
    // The hosts the user allowed in the settings.
    static LocalDestinations fromUserDefaults();

    static bool isLocalAddress(const QHostAddress& address);

    // Whether the host is refused by its text alone: an address in a local range, or a name of
    // this computer ("localhost" and names under it). Needs no name lookup.
    bool refusesByName(const QString& host) const;
    // Whether the URL's host is refused, looking its name up when it is one: on threads that may wait.
    bool refuses(const QUrl& url) const;
    // Whether a connection to `host` is refused when its name gave `addresses`: a name counts as
    // local when any of them is, since a connection may take any of them.
    bool refusesResolved(const QString& host, const QList<QHostAddress>& addresses) const;

private:
    bool isAllowed(const QString& host) const;

    QStringList m_allowed;
};
