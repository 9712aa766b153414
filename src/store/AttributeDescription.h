#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

// One stored attribute of an entity: its name, its value type and whether it is a scalar (a scalar
// that was never set reads as 0 or false instead of absent).
//
// Values in memory: string -> QString, date -> QDateTime (UTC, millisecond precision),
// binary -> QByteArray, decimal -> Decimal, boolean -> bool, int16 / int64 -> qint64,
// float / double -> double, number -> qint64 or double (a Boolean is kept as 0 or 1).
// An invalid QVariant (or one holding nullptr) is "absent".
class AttributeDescription
{
public:
    enum class Type { String, Date, Binary, Decimal, Boolean, Number, Int16, Int64, Float, Double };

    AttributeDescription() = default;
    AttributeDescription(QString name, Type type, bool scalar = false);

    const QString& name() const { return m_name; }
    Type type() const { return m_type; }
    bool isScalar() const { return m_scalar; }
    // Position of the attribute in its entity's full attribute list (inherited ones first).
    int index() const { return m_index; }

    bool isNumeric() const;

    // "string", "date", ... as written in the model file.
    static std::optional<Type> typeFromName(QStringView name);
    static QString typeName(Type type);

    static bool isAbsent(const QVariant& value) { return !value.isValid() || value.typeId() == QMetaType::Nullptr; }
    // A stored value read as text: absent is a null text, a stored empty text stays empty (and
    // distinguishable from absent).
    static QString textOf(const QVariant& value)
    {
        if (isAbsent(value))
            return {};
        QString text = value.toString();
        if (text.isNull())
            text = QStringLiteral("");
        return text;
    }

    // The value in this attribute's stored form, or nullopt when it cannot hold it (a text for a
    // date, a fraction for an integer). Absent values always fit and stay absent.
    std::optional<QVariant> coerce(const QVariant& value) const;

    // What a read of a never-set value answers: 0 or false for scalars, absent otherwise.
    QVariant absentValue() const;

private:
    friend class EntityDescription;
    friend class ManagedObjectModel;
    QString m_name;
    Type m_type = Type::String;
    bool m_scalar = false;
    int m_index = -1;
};
