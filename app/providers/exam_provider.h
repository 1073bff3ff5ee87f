#pragma once

#include "app/platform/change_notifier.h"

namespace zoda {

class ExamProvider : public ChangeNotifier {
    Q_OBJECT
public:
    ExamProvider();
};

}  // namespace zoda
