#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include "app/platform/change_notifier.h"

namespace zoda {

// One feedback as stored in the cloud collection "feedback".
struct FeedbackItem {
    QString id;
    QString userId;
    QString message;
    int rating = 0;  // 0..5, 0 when no star was chosen
    QDateTime createdAt;

    // The five snake_case fields of the cloud document, createdAt as a time stamp.
    QVariantMap toMap() const;
};

// Stores each feedback as a new document of "feedback" (written once, never read back).
class FeedbackService : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString kCollection = QStringLiteral("feedback");

    FeedbackService();

    // Passes a failure on after logging it.
    QCoro::Task<> submitFeedback(QString userId, QString message, int rating);
};

}  // namespace zoda
