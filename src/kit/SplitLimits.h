#pragma once

// The pane limits of a two-pane split view and its layout rules, along the split dimension (the
// width of side-by-side panes, the height of stacked ones). A stored limit of 0 is not set: the
// limit then follows from the whole size and the opposite pane's stored limit.
struct SplitLimits
{
    double minLeft = 0;
    double minRight = 0;
    double maxLeft = 0;
    double maxRight = 0;

    // The limits in force for a split view `total` long.
    double effectiveMinLeft(double total) const;
    double effectiveMinRight(double total) const;
    double effectiveMaxLeft(double total) const;
    double effectiveMaxRight(double total) const;
};

struct SplitSizes
{
    double first = 0;
    double second = 0;
    bool operator==(const SplitSizes&) const = default;
};

// The panes after the view became `total` long: each clamped to its limits (rounded up to whole
// pixels), then laid out. With `fixRight` the second pane keeps its size, otherwise the first.
SplitSizes resizeSplit(const SplitLimits& limits, double total, double divider, SplitSizes current, bool fixRight);
// The panes laid out from their current sizes along a view `total` long.
SplitSizes layoutSplit(double total, double divider, SplitSizes current, bool fixRight);
