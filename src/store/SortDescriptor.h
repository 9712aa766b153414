#pragma once

#include <QString>

// One sort key of a fetch. Absent values sort first in ascending order; ties are broken by the
// record's store key so that results are stable.
struct SortDescriptor
{
    enum class Comparison {
        Default,                  // numbers by value, texts by code unit, dates by time
        CaseInsensitive,          // texts case-folded
        LocalizedCaseInsensitive, // the user's collation, ignoring case
        Localized,                // the user's collation
    };

    SortDescriptor() = default;
    SortDescriptor(QString key, bool ascending = true, Comparison comparison = Comparison::Default)
        : key(std::move(key)), ascending(ascending), comparison(comparison)
    {
    }

    QString key;
    bool ascending = true;
    Comparison comparison = Comparison::Default;
};
