#include "export/token/QYTokenUID.h"

#include "foundation/TextUtils.h"

std::optional<QString> QYTokenUID::stringForValue(const QVariant& value, const std::optional<QString>& option) const
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString uid = value.toString();
    if (option == u"short")
        return mura::sliceFrom(uid, -6, 0);
    return uid;
}

QList<TokenOption> QYTokenUID::options() const
{
    return optionsTitled({{QStringLiteral("long"), "Long: %@"}, {QStringLiteral("short"), "Short: %@"}});
}
