#pragma once

#include <QIcon>
#include <QString>

// The image the .ui files and the code name: the program's resource ":/images/<name>" (SVG or
// PNG), else the icon theme's icon that stands for it (or of that name); a null icon when there is neither.
QIcon namedImage(const QString& name);
// A template image: a shape whose pixels only say where it is opaque, drawn in the colour of the
// text beside it (see imageWithColor). The program's resource of that name, else the theme's
// symbolic icon that stands for it, else namedImage's.
QIcon templateImage(const QString& name);
