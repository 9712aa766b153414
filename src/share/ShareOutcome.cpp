#include "share/ShareOutcome.h"

#include "share/ShareViewController.h"

#include <QCoreApplication>

ShareOutcome ShareOutcome::of(const ShareViewController& controller)
{
    if (!controller.failure().isEmpty())
        return {NotHandedOver,
                QCoreApplication::translate("ShareProgram", "The documents could not be sent to Papyrant.")
                    + QStringLiteral("\n\n") + controller.failure()};
    const QStringList notSent = controller.notSent();
    if (!notSent.isEmpty())
        return {PartlySent, QCoreApplication::translate("ShareProgram", "These items were not sent to Papyrant:")
                                + QStringLiteral("\n\n") + notSent.join(u'\n')};
    return {};
}
