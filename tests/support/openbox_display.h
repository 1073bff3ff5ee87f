#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zoda::test {

// A private X display (Xvfb on a free display number) with openbox managing it, for tests that
// need a real window manager. Started before the QApplication exists (Qt reads the window
// manager's abilities when it connects); both processes are stopped by their ids.
class OpenboxDisplay {
public:
    OpenboxDisplay() = default;
    OpenboxDisplay(const OpenboxDisplay&) = delete;
    OpenboxDisplay& operator=(const OpenboxDisplay&) = delete;
    ~OpenboxDisplay() { stop(); }

    // Starts both and waits until openbox handles requests; the error says what failed.
    bool start(const QByteArray& openboxConfig, QString* error) {
        int pipe[2];
        if (::pipe(pipe) != 0) return fail(error, "no pipe for Xvfb");
        ::fcntl(pipe[0], F_SETFD, FD_CLOEXEC);
        const QByteArray fd = QByteArray::number(pipe[1]);
        // A test registered for another screen names it (WIDTHxHEIGHTxDEPTH).
        const QByteArray screen = qEnvironmentVariableIsEmpty("ZODA_TEST_XVFB_SCREEN")
                                      ? QByteArray("1600x1000x24")
                                      : qgetenv("ZODA_TEST_XVFB_SCREEN");
        // Without -noreset the server starts over whenever its last client leaves: a probe that
        // connects and leaves just before openbox connects makes openbox fail to open the
        // display, and it ends.
        xvfb_ = spawn({"Xvfb", "-displayfd", fd.constData(), "-noreset", "-screen", "0",
                       screen.constData(), "-nolisten", "tcp"});
        ::close(pipe[1]);
        if (xvfb_ <= 0) {
            ::close(pipe[0]);
            return fail(error, "cannot start Xvfb");
        }
        // Xvfb writes its display number once it accepts connections.
        QByteArray number;
        while (!number.contains('\n')) {
            if (!readable(pipe[0], kStartTimeout)) break;
            char buffer[32];
            const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, n);
        }
        ::close(pipe[0]);
        if (!number.contains('\n'))
            return fail(error, "Xvfb did not report its display (is it installed?)");
        display_ = ':' + number.trimmed();

        const QByteArray base = QByteArray("/tmp/zoda-openbox-") + QByteArray::number(::getpid());
        log_ = base + ".log";
        QList<const char*> openbox{"openbox", "--sm-disable"};
        if (!openboxConfig.isEmpty()) {
            config_ = base + ".xml";
            if (!writeFile(config_, openboxConfig)) return fail(error, "cannot write openbox's rc");
            openbox << "--config-file" << config_.constData();
        }
        setenv("DISPLAY", display_.constData(), 1);
        openbox_ = spawn(openbox, log_.constData());
        if (openbox_ <= 0) return fail(error, "cannot start openbox");
        const Outcome outcome = waitForWindowManager();
        if (outcome == Outcome::ready) return true;
        if (error) *error = describe(outcome) + QStringLiteral("; its output: ") + logTail();
        return false;
    }

    void stop() {
        for (pid_t* pid : {&openbox_, &xvfb_}) {
            if (*pid <= 0) continue;
            ::kill(*pid, SIGTERM);
            ::waitpid(*pid, nullptr, 0);
            *pid = 0;
        }
        for (QByteArray* file : {&config_, &log_}) {
            if (!file->isEmpty()) ::unlink(file->constData());
            file->clear();
        }
    }

    QByteArray display() const { return display_; }

private:
    static constexpr std::chrono::milliseconds kStartTimeout{30000};
    enum class Outcome { ready, exited, late, noDisplay };

    static QString describe(Outcome outcome) {
        switch (outcome) {
            case Outcome::exited:
                return QStringLiteral("openbox ended before it took the screen");
            case Outcome::late:
                return QStringLiteral("openbox did not take the screen within %1 s")
                    .arg(kStartTimeout.count() / 1000);
            case Outcome::noDisplay:
                return QStringLiteral("cannot connect to Xvfb");
            case Outcome::ready:
                break;
        }
        return {};
    }

    QString logTail() const {
        QByteArray text;
        const int fd = ::open(log_.constData(), O_RDONLY);
        if (fd >= 0) {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
            ::close(fd);
        }
        return QString::fromLocal8Bit(text.right(1000)).trimmed();
    }

    static bool fail(QString* error, const char* text) {
        if (error) *error = QString::fromUtf8(text);
        return false;
    }

    // Its standard output and error go to output when given. It ends with this process, even
    // one that crashes: setpriv, which replaces itself with the program, gives it the signal.
    static pid_t spawn(QList<const char*> arguments, const char* output = nullptr) {
        arguments = QList<const char*>{"setpriv", "--pdeathsig", "KILL", "--"} + arguments;
        arguments.append(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output,
                                             O_WRONLY | O_CREAT | O_APPEND, 0600);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, arguments[0], &actions, nullptr,
                                         const_cast<char* const*>(arguments.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : 0;
    }

    static bool readable(int fd, std::chrono::milliseconds timeout) {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, int(timeout.count())) > 0;
    }

    static bool writeFile(const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return false;
        const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
        return ::close(fd) == 0 && written;
    }

    // Reaps it once it has ended, so that its id is never signalled again.
    static bool running(pid_t& pid) {
        if (pid <= 0) return false;
        if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
        pid = 0;
        return false;
    }

    // Ready means openbox has taken the screen and answers a request from its event loop: it
    // gives an unmapped window its frame extents.
    Outcome waitForWindowManager() {
        xcb_connection_t* c = xcb_connect(display_.constData(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return Outcome::noDisplay;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
        const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
        const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
        const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
        const xcb_window_t probe = xcb_generate_id(c);
        const uint32_t probeMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &probeMask);
        xcb_flush(c);
        bool ready = false;
        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        while (running(openbox_) && std::chrono::steady_clock::now() < deadline) {
            // Asked again until answered: a request sent before openbox listens on the root
            // window reaches nobody.
            if (hasProperty(c, root, check)) sendRequest(c, root, probe, request);
            if (hasProperty(c, probe, extents)) {
                ready = true;
                break;
            }
            if (!readable(xcb_get_file_descriptor(c), std::chrono::milliseconds(200))) continue;
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
        }
        xcb_destroy_window(c, probe);
        xcb_disconnect(c);
        if (ready) return Outcome::ready;
        return running(openbox_) ? Outcome::late : Outcome::exited;
    }

    static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    static bool hasProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        const bool present = reply && reply->type != XCB_ATOM_NONE;
        std::free(reply);
        return present;
    }

    static void sendRequest(xcb_connection_t* c, xcb_window_t root, xcb_window_t window,
                            xcb_atom_t type) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c);
    }

    pid_t xvfb_ = 0;
    pid_t openbox_ = 0;
    QByteArray display_;
    QByteArray config_;
    QByteArray log_;
};

}  // namespace zoda::test
