#pragma once

#include <QApplication>

// The program's application object. An exception that escapes the delivery of an event (a
// handler, a slot called from one) would otherwise end the process: it goes to the engine's
// uncaught-error handler instead, and the event loop goes on.
class HostApplication : public QApplication {
public:
    HostApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
