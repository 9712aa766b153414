/*
 * Works out the limits and sizes of two panes. resizeSplit clamps both, then layoutSplit keeps one
 * and gives the other what is left, so the other pane's clamped size is dropped.
 */
#include "kit/SplitLimits.h"

#include <algorithm>
#include <cmath>

namespace {

// The stored limit when it is set, else the derived one; a limit that is not a number answers 0,
// a negative one counts as unset.
double limit(double stored, double total, double opposite)
{
    if (std::isnan(stored))
        return 0;
    if (stored > 0)
        return stored;
    // With a total of 500 and an opposite limit of 200 this gives 300; an opposite limit above the
    // total gives 0.
    return std::max(total - (std::isnan(opposite) || opposite < 0 ? 0 : opposite), 0.0);
}

} // namespace

double SplitLimits::effectiveMinLeft(double total) const
{
    return limit(minLeft, total, maxRight);
}

double SplitLimits::effectiveMinRight(double total) const
{
    return limit(minRight, total, maxLeft);
}

double SplitLimits::effectiveMaxLeft(double total) const
{
    return limit(maxLeft, total, minRight);
}

double SplitLimits::effectiveMaxRight(double total) const
{
    return limit(maxRight, total, minLeft);
}

SplitSizes resizeSplit(const SplitLimits& limits, double total, double divider, SplitSizes current, bool fixRight)
{
    const auto clamp = [](double value, double low, double high) {
        // The lower limit is applied last and wins over a smaller upper one.
        return std::ceil(std::max(low, std::min(high, value)));
    };
    current.first = clamp(current.first, limits.effectiveMinLeft(total), limits.effectiveMaxLeft(total));
    current.second = clamp(current.second, limits.effectiveMinRight(total), limits.effectiveMaxRight(total));
    return layoutSplit(total, divider, current, fixRight);
}

SplitSizes layoutSplit(double total, double divider, SplitSizes current, bool fixRight)
{
    // For total 500, divider 10 and second 150, fixRight gives first 340. With second 600, first
    // stops at 0 and second becomes 490.
    const double first =
        fixRight ? std::max(0.0, total - current.second - divider) : std::min(current.first, total - divider);
    return {first, total - (divider + first)};
}
