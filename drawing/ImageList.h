#pragma once

#include <QIcon>
#include <QPixmap>

// ImageList1: the clock's 19 small pictures (16 × 16), used by index by the
// popup menu and the settings dialog.
namespace ImageList {

constexpr int Count = 19;
// Index 5: "通常に表示する" unchecked, 6: checked.
QPixmap picture(int index);
QIcon icon(int index);

} // namespace ImageList
