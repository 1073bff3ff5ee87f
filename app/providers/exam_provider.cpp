#include "exam_provider.h"

namespace zoda {

ExamProvider::ExamProvider() = default;

}  // namespace zoda
