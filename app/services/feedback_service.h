#pragma once

#include "app/platform/change_notifier.h"

namespace zoda {

class FeedbackService : public ChangeNotifier {
    Q_OBJECT
public:
    FeedbackService();
};

}  // namespace zoda
