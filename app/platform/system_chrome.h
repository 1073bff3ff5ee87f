#pragma once

#include <QColor>
#include <QList>
#include <qcoro/qcorotask.h>

namespace zoda {

enum class Brightness { light, dark };
enum class DeviceOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

struct SystemUiOverlayStyle {
    QColor systemNavigationBarColor;
    Brightness systemNavigationBarIconBrightness = Brightness::light;
    QColor statusBarColor;
    Brightness statusBarIconBrightness = Brightness::light;
};

// The system overlay style and preferred orientations. A desktop window has neither bars nor
// a rotating screen, so these are kept for the screens that read them.
class SystemChrome {
public:
    static void setSystemUiOverlayStyle(const SystemUiOverlayStyle& style);
    static const SystemUiOverlayStyle& systemUiOverlayStyle();
    static QCoro::Task<> setPreferredOrientations(QList<DeviceOrientation> orientations);
    static const QList<DeviceOrientation>& preferredOrientations();
};

}  // namespace zoda
