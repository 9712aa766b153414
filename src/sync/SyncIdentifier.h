#pragma once

#include <QStringView>

// Client ids and workspace ids come from files that other computers write, and they become folder
// names. Only texts of the identifier alphabet (digits and lower-case letters without i, l, o, s)
// are accepted, so such a name can never be "..", hold a separator or leave its folder.
bool isSyncIdentifier(QStringView text);

// Longest identifier accepted; identifiers made here have 26 characters.
inline constexpr int kSyncIdentifierMaxLength = 64;
