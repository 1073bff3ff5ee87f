/*
 * Catches any exception that escapes event delivery and routes it to the engine's uncaught-error
 * handler, logging it when no handler takes it.
 */
#include "host_application.h"

#include <cstdio>
#include <exception>

#include "engine/platform_error.h"

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!zoda::engine::dispatchUncaughtError(error)) {
            // No one took it: say so, and keep the program running as a handled error would.
            const char* what = "unknown error";
            // Rethrowing is the only way to read what() from an exception_ptr; a non-standard
            // exception keeps the default text.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "browser: unhandled error in event delivery: %s\n", what);
        }
        // Tells Qt the event was not handled, whether or not the handler took the error.
        return false;
    }
}
