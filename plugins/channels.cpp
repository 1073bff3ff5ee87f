// Home of the channel interfaces' meta objects, shared by the application and the plugins.
#include "firebase_core/firebase_core_channel.h"
#include "window_manager/window_manager_channel.h"
