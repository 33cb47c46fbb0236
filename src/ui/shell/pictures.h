#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, drawn here rather than shipped as image files.
namespace ui {

// The window icon: a young tree in a nursery pot.
QIcon treeIcon();
// The start-up picture, `width` pixels wide.
QPixmap logoPicture(int width);

} // namespace ui
