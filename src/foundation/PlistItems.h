#pragma once

#include <plist/plist.h>

#include <cstdlib>

// Walks the items of a list node in order with the library's iterator (fetching by index walks
// the list from its front for every item). `visit` answers false to stop; the answer is false
// when it stopped.
template <class Visit>
bool forEachPlistItem(plist_t list, Visit&& visit)
{
    plist_array_iter iter = nullptr;
    plist_array_new_iter(list, &iter);
    bool whole = true;
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(list, iter, &item);
        if (!item)
            break;
        if (!visit(item)) {
            whole = false;
            break;
        }
    }
    std::free(iter);
    return whole;
}
