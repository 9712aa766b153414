#include "foundation/VariantNumber.h"

#include "foundation/Decimal.h"

NumberKind numberKindOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char: return NumberKind::Signed;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar: return NumberKind::Unsigned;
    case QMetaType::Float: return NumberKind::Float;
    case QMetaType::Double: return NumberKind::Double;
    default: return value.metaType() == QMetaType::fromType<Decimal>() ? NumberKind::Decimal : NumberKind::None;
    }
}
