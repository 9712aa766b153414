#include "kit/LCToolbarItem.h"

#include "kit/Localize.h"

void LCToolbarItem::awakeFromNib()
{
    localize(this);
}
