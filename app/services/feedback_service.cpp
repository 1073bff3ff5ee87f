#include "feedback_service.h"

namespace zoda {

FeedbackService::FeedbackService() = default;

}  // namespace zoda
