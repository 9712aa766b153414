#include "model/LibraryServices.h"

QString LibraryServices::plainAssetURL(int port, const QString& uid, bool original)
{
    QString url = QStringLiteral("http://localhost:") + QString::number(port) + QStringLiteral("/asset/") + uid;
    if (original)
        url += QStringLiteral("?original=true");
    return url;
}

QString LibraryServices::Library::assetURL(const QString& uid, bool original) const
{
    return plainAssetURL(webserverPort(), uid, original);
}
