#include "share/ShareOutcome.h"

#include "share/ShareViewController.h"

#include "foundation/Localization.h"

ShareOutcome ShareOutcome::of(const ShareViewController& controller)
{
    if (!controller.failure().isEmpty())
        return {NotHandedOver, lc(QStringLiteral("The documents could not be sent to Papyrant."))
                                   + QStringLiteral("\n\n") + controller.failure()};
    const QStringList notSent = controller.notSent();
    if (!notSent.isEmpty())
        return {PartlySent, lc(QStringLiteral("These items were not sent to Papyrant:")) + QStringLiteral("\n\n")
                                + notSent.join(u'\n')};
    return {};
}
