/*
 * Grabs a 1 x 1 picture of the primary screen at the point and converts its one pixel; no screen
 * or an empty grab answers CLR_INVALID.
 */
#include "platform/gdi/screen_grab.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include "platform/gdi/gdi.h"

namespace plat {

COLORREF ScreenPixelGet(int x, int y) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return CLR_INVALID;
    const QImage image = screen->grabWindow(0, x, y, 1, 1).toImage();
    if (image.isNull())
        return CLR_INVALID;
    const QColor c = image.pixelColor(0, 0);
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace plat
