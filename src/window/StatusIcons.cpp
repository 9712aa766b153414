/*
 * Chooses the status images of a document row from plain input values, with no access to records.
 * Both public functions follow one precedence: the unpaid node decides alone, then come duplicate,
 * unconfirmed and unpaid receipt. forRow() also stacks the icons, while confirmedImage() reduces
 * the choice to one name, so a change of order belongs in both.
 */
#include "window/StatusIcons.h"

namespace {

QString unpaidImageForDays(qint64 days)
{
    // The limits are tested from the highest down: 15 days give red, 11 to 14 orange, 10 or fewer
    // the plain image.
    if (days >= 15)
        return QStringLiteral("ListUnpaidRed");
    if (days >= 11)
        return QStringLiteral("ListUnpaidOrange");
    return QStringLiteral("ListUnpaid");
}

bool isDuplicate(const StatusInput& input)
{
    return input.nodeUid == u"filter/recent" && input.statusCode == 333;
}

} // namespace

StatusIcons StatusIcons::forRow(const StatusInput& input)
{
    StatusIcons icons;
    // This node returns before the star is considered, so a starred row shows none here. A
    // document 12 days old gets the orange image and dueDays 12; one day old, the plain image and
    // no dueDays.
    if (input.nodeUid == u"filter/notpaid") {
        if (input.daysSinceDate >= 2)
            icons.dueDays = input.daysSinceDate;
        icons.unpaid = unpaidImageForDays(input.daysSinceDate);
        icons.unpaidY = upper;
        return icons;
    }
    const bool duplicate = isDuplicate(input);
    icons.starShown = input.starred;
    // A mark ends the choice, so an unconfirmed receipt never shows as unpaid too. With a star the
    // mark moves to 31 and the star to 10; alone it stays at 20.
    if (duplicate || input.confirmed == false) {
        icons.mark = duplicate ? QStringLiteral("ListDuplicate") : QStringLiteral("ListUnconfirmed");
        icons.markTooltip = duplicate ? QStringLiteral("list.tooltipDuplicate") : QStringLiteral("Unconfirmed");
        if (input.starred) {
            icons.markY = upper;
            icons.starY = lower;
        }
        return icons;
    }
    if (input.showPayment && input.receipt && !input.paid) {
        icons.unpaid = QStringLiteral("ListUnpaid");
        if (input.starred) {
            icons.unpaidY = upper;
            icons.starY = lower;
        }
    }
    return icons;
}

QString StatusIcons::confirmedImage(const StatusInput& input)
{
    if (input.nodeUid == u"filter/notpaid")
        return unpaidImageForDays(input.daysSinceDate);
    const bool duplicate = isDuplicate(input);
    if (duplicate)
        return QStringLiteral("ListDuplicate");
    if (input.confirmed == false)
        return QStringLiteral("ListUnconfirmed");
    if (input.showPayment && input.receipt && !input.paid)
        return QStringLiteral("ListUnpaid");
    return {};
}
