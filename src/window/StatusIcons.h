#pragma once

#include <QString>

#include <optional>

// What a document row needs to choose its status icons.
struct StatusInput
{
    QString nodeUid; // the node the list shows
    bool starred = false;
    std::optional<bool> confirmed; // missing counts as confirmed
    int statusCode = 0;            // 333: a duplicate found by the import
    bool receipt = true;           // no doctype
    bool paid = false;             // has a paymentDate
    bool showPayment = false;      // the library's sShowPayment
    qint64 daysSinceDate = 0;      // whole days from the document's date to now
};

// The icons of a row and how they stack in the icon column (y positions 31, 20, 10).
struct StatusIcons
{
    static constexpr int upper = 31;
    static constexpr int single = 20;
    static constexpr int lower = 10;

    bool starShown = false;
    int starY = single;
    QString mark;        // "ListDuplicate", "ListUnconfirmed" or empty
    QString markTooltip; // the localisation key of the mark's tooltip
    int markY = single;
    QString unpaid; // "ListUnpaid", "ListUnpaidOrange", "ListUnpaidRed" or empty
    int unpaidY = single;
    std::optional<qint64> dueDays; // shown in the unpaid node from two days on

    static StatusIcons forRow(const StatusInput& input);
    // The one icon of a record for views that show a single status image.
    static QString confirmedImage(const StatusInput& input);
};
