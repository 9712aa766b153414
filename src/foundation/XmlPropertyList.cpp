#include "foundation/XmlPropertyList.h"

#include "foundation/Decimal.h"
#include "foundation/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

constexpr int kMaxDepth = 32;

PropertyListResult<void> writeValue(QXmlStreamWriter& w, const QVariant& value)
{
    if (value.canConvert<Decimal>() && value.metaType() == QMetaType::fromType<Decimal>()) {
        w.writeTextElement(QStringLiteral("real"), value.value<Decimal>().toString());
        return {};
    }
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        w.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            w.writeTextElement(QStringLiteral("key"), it.key());
            if (auto written = writeValue(w, it.value()); !written)
                return written;
        }
        w.writeEndElement();
        return {};
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        w.writeStartElement(QStringLiteral("array"));
        for (const QVariant& item : value.toList())
            if (auto written = writeValue(w, item); !written)
                return written;
        w.writeEndElement();
        return {};
    }
    case QMetaType::QString: w.writeTextElement(QStringLiteral("string"), value.toString()); return {};
    case QMetaType::Bool:
        w.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return {};
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: w.writeTextElement(QStringLiteral("integer"), value.toString()); return {};
    case QMetaType::Double:
        w.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        return {};
    case QMetaType::QDateTime:
        w.writeTextElement(QStringLiteral("date"),
                           value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
        return {};
    case QMetaType::QByteArray:
        w.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return {};
    default:
        return Failure{PropertyListError{QStringLiteral("a value of type ")
                                         + QString::fromLatin1(value.metaType().name())
                                         + QStringLiteral(" has no property-list form")}};
    }
}

struct Reader
{
    QXmlStreamReader xml;
    QString error;

    bool nextElement()
    {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement())
                return true;
            if (xml.isEndElement())
                return false;
            if (xml.isDTD() && xml.text().contains(QLatin1Char('['))) {
                error = QStringLiteral("document type with an internal subset");
                return false;
            }
        }
        return false;
    }

    std::optional<QVariant> value(int depth)
    {
        if (depth > kMaxDepth) {
            error = QStringLiteral("nested too deeply");
            return std::nullopt;
        }
        const QString name = xml.name().toString();
        if (name == QLatin1String("dict")) {
            QVariantMap map;
            while (nextElement()) {
                if (xml.name() != QLatin1String("key")) {
                    error = QStringLiteral("a dict entry without key");
                    return std::nullopt;
                }
                const QString key = xml.readElementText();
                if (!nextElement()) {
                    error = QStringLiteral("a key without value");
                    return std::nullopt;
                }
                auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                map.insert(key, *item);
            }
            return map;
        }
        if (name == QLatin1String("array")) {
            QVariantList list;
            while (nextElement()) {
                auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                list.append(*item);
            }
            return list;
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            xml.skipCurrentElement();
            return QVariant(name == QLatin1String("true"));
        }
        const QString text = xml.readElementText();
        if (name == QLatin1String("string"))
            return QVariant(text);
        if (name == QLatin1String("integer")) {
            bool ok = false;
            const qlonglong number = text.trimmed().toLongLong(&ok);
            if (ok)
                return QVariant(number);
        } else if (name == QLatin1String("real")) {
            bool ok = false;
            const double number = text.trimmed().toDouble(&ok);
            if (ok)
                return QVariant(number);
        } else if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (date.isValid())
                return QVariant(date);
        } else if (name == QLatin1String("data")) {
            return QVariant(QByteArray::fromBase64(text.toLatin1()));
        }
        error = QStringLiteral("unreadable element ") + name;
        return std::nullopt;
    }
};

} // namespace

PropertyListResult<QByteArray> XmlPropertyList::serialize(const QVariant& value)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    w.writeStartElement(QStringLiteral("plist"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    if (auto written = writeValue(w, value); !written)
        return Failure{written.error()};
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

PropertyListResult<QVariant> XmlPropertyList::parse(const QByteArray& data)
{
    Reader reader;
    reader.xml.addData(data);
    std::optional<QVariant> result;
    if (reader.nextElement() && reader.xml.name() == QLatin1String("plist") && reader.nextElement())
        result = reader.value(0);
    else if (reader.error.isEmpty())
        reader.error = QStringLiteral("not a property list");
    if (result && reader.xml.hasError()) {
        reader.error = reader.xml.errorString();
        result.reset();
    }
    if (!result)
        return Failure{PropertyListError{reader.error.isEmpty() ? reader.xml.errorString() : reader.error}};
    return std::move(*result);
}

PropertyListResult<QVariant> XmlPropertyList::parseAnyForm(const QByteArray& data, qsizetype maxBytes)
{
    if (data.size() > maxBytes)
        return Failure{PropertyListError{QStringLiteral("the property list is too large")}};
    return PropertyList::parse(data);
}
