#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QUrl>

namespace zoda {

// Images fetched over HTTP through one network manager with a disk cache in the cache folder
// ("network_images"), so an icon seen once is not fetched again.
class NetworkImage {
public:
    // The image at url; a null image when it cannot be fetched or decoded.
    static QCoro::Task<QImage> load(QUrl url);

    static constexpr int kTimeoutMs = 15000;
};

}  // namespace zoda
