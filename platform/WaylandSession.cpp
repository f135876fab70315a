#include "WaylandSession.h"

#include <QGuiApplication>

namespace WaylandSession {

void preferXWayland()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // Without DISPLAY the xcb attempt could only fail, with a warning of its own.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland" : "xcb;wayland");
}

bool isNative() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

const char *offNotice()
{
    return "Horalux: Wayland のネイティブ表示では、位置・最前面・マウスのスルー・マウスの接近・タイトルバーへの表示は"
           "働きません（XWayland で使うには QT_QPA_PLATFORM=xcb）";
}

} // namespace WaylandSession
