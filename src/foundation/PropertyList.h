#pragma once

#include "foundation/XmlPropertyList.h"

#include <QByteArray>
#include <QVariant>

// Property lists read from outside in either of their two forms: binary ("bplist00") or XML.
// Maps, lists, texts, whole numbers, decimals, flags, dates (UTC) and bytes.
namespace PropertyList {

inline constexpr qsizetype kMaxBytes = 64LL * 1024 * 1024;

// A failure with the reason when the bytes are neither form, are larger than kMaxBytes or nest
// deeper than 32 levels.
PropertyListResult<QVariant> parse(const QByteArray& bytes);

} // namespace PropertyList
