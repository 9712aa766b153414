#pragma once

#include <QIcon>
#include <QString>

// The image the .ui files and the code name: the program's resource ":/images/<name>" (SVG or
// PNG), else the icon theme's icon that stands for it (or of that name); a null icon when there is neither.
QIcon namedImage(const QString& name);
