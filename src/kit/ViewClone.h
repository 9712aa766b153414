#pragma once

class QWidget;

// A copy of `view` made from its description, as a .ui file holds it: its class, geometry,
// properties (dynamic ones included), layout and children. The copy has no parent. A class that
// the form reader does not know is made through its invokable constructor, else as the nearest
// base class it knows. Nothing for no view.
QWidget* cloneView(const QWidget* view);
