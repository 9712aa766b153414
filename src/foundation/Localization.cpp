#include "foundation/Localization.h"

#include <QCoreApplication>

#include <mutex>

namespace {

struct Table
{
    std::mutex mutex;
    QHash<QString, QString> entries;
};

Table& table()
{
    static Table instance;
    return instance;
}

} // namespace

void Localization::installTable(const QHash<QString, QString>& entries)
{
    std::lock_guard lock(table().mutex);
    table().entries = entries;
}

std::optional<QString> Localization::lookup(const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    {
        std::lock_guard lock(table().mutex);
        const auto it = table().entries.constFind(key);
        if (it != table().entries.constEnd())
            return *it;
    }
    const QByteArray utf8 = key.toUtf8();
    const QString translated = QCoreApplication::translate("Localizable", utf8.constData());
    if (translated != key)
        return translated;
    return std::nullopt;
}

QString lc(const QString& key)
{
    return Localization::lookup(key).value_or(key);
}

QString lcCount(const QString& key, int count)
{
    QString text;
    {
        std::lock_guard lock(table().mutex);
        text = table().entries.value(key);
    }
    if (text.isEmpty()) {
        const QByteArray utf8 = key.toUtf8();
        return QCoreApplication::translate("Localizable", utf8.constData(), nullptr, count);
    }
    return text.replace(QStringLiteral("%n"), QString::number(count));
}
