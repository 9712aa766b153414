#include "import/LocalDestinations.h"

#include "foundation/UserDefaults.h"

#include <QHostInfo>

#include <array>
#include <utility>

namespace {

QString normalized(QString host)
{
    host = host.trimmed().toLower();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    while (host.endsWith(u'.'))
        host.chop(1);
    return host;
}

} // namespace

LocalDestinations::LocalDestinations(const QStringList& allowedHosts)
{
    for (const QString& host : allowedHosts)
        if (const QString name = normalized(host); !name.isEmpty())
            m_allowed.append(name);
}

LocalDestinations LocalDestinations::fromUserDefaults()
{
    const QVariant value = UserDefaults::standard().value(QStringLiteral("AllowedLocalHosts"));
    // The INI file gives a comma-separated text back as a list already.
    const QStringList hosts = value.typeId() == QMetaType::QStringList
                                  ? value.toStringList()
                                  : value.toString().split(u',', Qt::SkipEmptyParts);
    return LocalDestinations(hosts);
}

bool LocalDestinations::isLocalAddress(const QHostAddress& given)
{
    QHostAddress address = given;
    // An IPv4 address written as IPv6 (::ffff:127.0.0.1) reaches the same host.
    bool isV4 = false;
    const quint32 v4 = given.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    if (address.isNull() || address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast()
        || address.isSiteLocal() || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        return true;
    static const std::array<std::pair<const char*, int>, 6> ranges{{
        {"0.0.0.0", 8},
        {"10.0.0.0", 8},
        {"100.64.0.0", 10}, // shared by carriers, private to their networks
        {"172.16.0.0", 12},
        {"192.168.0.0", 16},
        {"198.18.0.0", 15}, // benchmarking networks
    }};
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        for (const auto& [network, bits] : ranges)
            if (address.isInSubnet(QHostAddress(QString::fromLatin1(network)), bits))
                return true;
    return false;
}

bool LocalDestinations::isAllowed(const QString& host) const
{
    return m_allowed.contains(host);
}

bool LocalDestinations::refusesByName(const QString& givenHost) const
{
    const QString host = normalized(givenHost);
    if (host.isEmpty() || isAllowed(host))
        return false;
    if (host == u"localhost" || host.endsWith(u".localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && isLocalAddress(address);
}

bool LocalDestinations::refuses(const QUrl& url) const
{
    const QString host = normalized(url.host());
    if (host.isEmpty() || isAllowed(host))
        return false;
    if (refusesByName(host))
        return true;
    if (!QHostAddress(host).isNull())
        return false; // an address outside the local ranges
    return refusesResolved(host, QHostInfo::fromName(host).addresses());
}

bool LocalDestinations::refusesResolved(const QString& givenHost, const QList<QHostAddress>& addresses) const
{
    const QString host = normalized(givenHost);
    if (isAllowed(host))
        return false;
    if (refusesByName(host))
        return true;
    for (const QHostAddress& address : addresses)
        if (isLocalAddress(address) && !isAllowed(normalized(address.toString())))
            return true;
    return false;
}
