#include "model/TagSchema.h"

#include "foundation/MuraLogger.h"
#include "model/RecordJson.h"

#include <QRegularExpression>

#include <mutex>

QVariantMap TagSchema::toJSONObject() const
{
    return recordIdTitleJSONObject(*this);
}

QString TagSchema::normalizedTitle(const QString& title)
{
    static const QRegularExpression separators(QStringLiteral(R"([\s\-,_;:'"/\\<>#!?~+=|@$]+)"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::MultilineOption);
    QString text = title;
    if (separators.isValid()) {
        text.replace(separators, QStringLiteral("-"));
    } else {
        static std::once_flag logged;
        std::call_once(logged, [] { MuraLogger::warning(QStringLiteral("Failed to create tag normalization regex")); });
    }
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u'-')
        ++begin;
    while (end > begin && text.at(end - 1) == u'-')
        --end;
    return text.mid(begin, end - begin).toLower();
}
