#pragma once

#include <QObject>

namespace zoda {

// A state holder that tells its listeners about every change.
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void notifyListeners() { emit changed(); }

signals:
    void changed();
};

}  // namespace zoda
