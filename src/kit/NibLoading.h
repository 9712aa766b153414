#pragma once

class QObject;

// What the interface loader does once a window or view is built from its .ui file (after
// setupUi): every object of the kit in the tree, `root` first and then depth first, runs its
// awakeFromNib (translation, header menus, pane checks, tints, pointer tracking).
void awakeFromNib(QObject* root);
