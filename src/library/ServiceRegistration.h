#pragma once

// Registers the implementations of the services that lower layers reach through ServiceSlot: the
// sync engine's services and the open library for the records. This is the one place they are
// registered; the application calls it once at start-up, before the first library opens (its main
// does not exist yet). Services of layers above the library (import, export, windows) are added
// here as those layers arrive. Tests register their own with ScopedService instead.
void registerServices();
