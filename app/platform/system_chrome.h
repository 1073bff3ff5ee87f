#pragma once

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QList>

namespace zoda {

enum class Brightness { light, dark };
// How much of the system's own interface shows over the application.
enum class SystemUiMode { edgeToEdge, immersiveSticky };
enum class DeviceOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

struct SystemUiOverlayStyle {
    QColor systemNavigationBarColor;
    Brightness systemNavigationBarIconBrightness = Brightness::light;
    QColor statusBarColor;
    Brightness statusBarIconBrightness = Brightness::light;
};

// The system overlay style, the system interface mode and preferred orientations. A desktop window
// has neither bars nor a rotating screen, so these are only held; the mode is read back.
class SystemChrome {
public:
    static void setSystemUiOverlayStyle(const SystemUiOverlayStyle& style);
    static QCoro::Task<> setPreferredOrientations(QList<DeviceOrientation> orientations);
    static void setEnabledSystemUIMode(SystemUiMode mode);
    static SystemUiMode enabledSystemUIMode();
};

}  // namespace zoda
