#include "export/token/QYTokenTags.h"

#include <QCollator>

std::optional<QString> QYTokenTags::stringForValue(const QVariant& value, const std::optional<QString>&) const
{
    QStringList titles;
    for (const QVariant& tag : value.toList()) {
        const QString title = tag.typeId() == QMetaType::QVariantMap
                                  ? tag.toMap().value(QStringLiteral("title")).toString()
                                  : tag.toString();
        if (!title.isEmpty())
            titles.append(title);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(titles.begin(), titles.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return titles.join(QLatin1Char(' '));
}

QVariant QYTokenTags::sampleValue() const
{
    QVariantList tags;
    for (const char* title : {"tag1", "tag2", "tag3"})
        tags.append(QVariantMap{{QStringLiteral("title"), QString::fromLatin1(title)}});
    return tags;
}
