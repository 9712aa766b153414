#pragma once

#include "foundation/XmlPropertyList.h"

#include <QByteArray>
#include <QVariant>

// Property lists read from outside in either of their two forms: binary ("bplist00") or XML.
// Maps, lists, texts, whole numbers, decimals, flags, dates (UTC) and bytes.
namespace PropertyList {

inline constexpr qsizetype kMaxBytes = 64LL * 1024 * 1024;
// Values a binary list may expand to, each reference to a shared object counted where it is used.
inline constexpr qint64 kMaxNodes = 1'000'000;

// A failure with the reason when the bytes are neither form, are larger than kMaxBytes, nest
// deeper than 32 levels, or expand (through shared references) to more than kMaxNodes values or
// kMaxBytes of texts and data.
PropertyListResult<QVariant> parse(const QByteArray& bytes);

} // namespace PropertyList
