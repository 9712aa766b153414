#include "sync/SyncIdentifier.h"

bool isSyncIdentifier(QStringView text)
{
    if (text.isEmpty() || text.size() > kSyncIdentifierMaxLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool letter = u >= u'a' && u <= u'z' && u != u'i' && u != u'l' && u != u'o' && u != u's';
        if (!digit && !letter)
            return false;
    }
    return true;
}
