#pragma once

#include <QObject>

// Bar and background painting styles shared by the check box and the
// progress bar.
namespace PaintTypes {
Q_NAMESPACE
enum PAINTTYPE { btSolid = 0, btSolid2 = 1, btGradetion = 2, btGradetion2 = 3, btWin7 = 4 };
Q_ENUM_NS(PAINTTYPE)
} // namespace PaintTypes

using PAINTTYPE = PaintTypes::PAINTTYPE;
using enum PaintTypes::PAINTTYPE;
