#pragma once

#include <QString>

class ShareViewController;

// How a Send ended, for the program's exit status and what it tells the user.
struct ShareOutcome
{
    enum Status {
        Sent = 0,          // every item is in the package, which reached Papyrant
        NotHandedOver = 2, // the package could not be made or handed over
        PartlySent = 3,    // the package reached Papyrant without some items (named in the message)
    };
    int status = Sent;
    // Empty when all went well.
    QString message;

    static ShareOutcome of(const ShareViewController& controller);
};
