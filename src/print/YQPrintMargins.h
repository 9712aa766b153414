#pragma once

// Four lengths in points (1/72 inch) around a page, a column's content or the preview's pages.
struct YQPrintMargins
{
    double left = 0;
    double top = 0;
    double bottom = 0;
    double right = 0;

    static constexpr double mmFactor = 72.0 / 25.4;
    static constexpr double inchesFactor = 72.0;

    static YQPrintMargins marginsWithTop(double top, double right, double bottom, double left)
    {
        YQPrintMargins m;
        m.top = top;
        m.right = right;
        m.bottom = bottom;
        m.left = left;
        return m;
    }
    static YQPrintMargins margins(double all) { return marginsWithTop(all, all, all, all); }
    static YQPrintMargins marginsInMillimeters(double all) { return margins(all * mmFactor); }
    static YQPrintMargins marginsInMillimetersWithTop(double top, double right, double bottom, double left)
    {
        return marginsWithTop(top * mmFactor, right * mmFactor, bottom * mmFactor, left * mmFactor);
    }
    static YQPrintMargins marginsInInches(double all) { return margins(all * inchesFactor); }
    static YQPrintMargins marginsInInchesWithTop(double top, double right, double bottom, double left)
    {
        return marginsWithTop(top * inchesFactor, right * inchesFactor, bottom * inchesFactor, left * inchesFactor);
    }

    bool operator==(const YQPrintMargins&) const = default;
};
