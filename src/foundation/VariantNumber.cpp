#include "foundation/VariantNumber.h"

#include "foundation/Decimal.h"

ZqNumberKind zqNumberKind(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        return ZqNumberKind::Signed;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return ZqNumberKind::Unsigned;
    case QMetaType::Float:
        return ZqNumberKind::Float;
    case QMetaType::Double:
        return ZqNumberKind::Double;
    default:
        return value.metaType() == QMetaType::fromType<Decimal>() ? ZqNumberKind::Decimal : ZqNumberKind::None;
    }
}
