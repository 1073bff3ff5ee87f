#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <optional>

namespace zoda::plugins {

inline const QString kFirebaseCoreChannel = QStringLiteral("plugins.zoda/firebase_core");

struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;

    bool operator==(const FirebaseOptions&) const = default;
};

// The cloud app core: one default app per process.
class FirebaseCoreChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Creates the default app with options. When one exists already with the same API key
    // and storage bucket it is kept; otherwise this fails with the duplicate-app error.
    virtual QCoro::Task<FirebaseOptions> initializeApp(FirebaseOptions options) = 0;
    // The default app's options, or nothing before initializeApp.
    virtual std::optional<FirebaseOptions> defaultApp() const = 0;
};

}  // namespace zoda::plugins
