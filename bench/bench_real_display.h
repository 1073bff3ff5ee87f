#pragma once

// What the benchmarks that drive the program on a real X display share: waiting with the event
// loop running, reading the screen back, CPU times from /proc and the printed figures.
#include <unistd.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace zoda::bench {

// Runs the event loop (local servers answer meanwhile) until condition holds or timeoutMs
// passes, looking every pollMs.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 2) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(pollMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The colour of one pixel of the screen.
inline QRgb pixel(int x, int y) {
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage();
    return image.isNull() ? 0 : image.pixel(0, 0) & 0xFFFFFF;
}

inline bool near(QRgb a, QRgb b, int tolerance = 12) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// User and system CPU time (ms) in a /proc stat file: of a process (all its threads) or of
// one of its threads.
inline double cpuMsOf(const QString& statPath) {
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (f.value(11).toDouble() + f.value(12).toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// CPU time (ms) of a process, all its threads, and of its main (UI) thread so far.
inline double processCpuMs(qint64 pid) {
    return cpuMsOf(QStringLiteral("/proc/%1/stat").arg(pid));
}
inline double uiThreadCpuMs(qint64 pid) {
    return std::max(0.0, cpuMsOf(QStringLiteral("/proc/%1/task/%1/stat").arg(pid)));
}

// Runs a program to its end and gives what it printed.
inline QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

// The client area of the window with this title: its X id and where it stands on the screen.
struct Window {
    QString id;
    QRect area;
};

inline std::optional<Window> findWindow(const QString& title) {
    const QByteArray info = run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
    Window w;
    int x = 0, y = 0, width = 0, height = 0;
    for (const QByteArray& raw : info.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("xwininfo: Window id:"))
            w.id = QString::fromLatin1(line.mid(20).trimmed().split(' ').value(0));
        const int colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = line.left(colon);
        const int value = line.mid(colon + 1).trimmed().toInt();
        if (key == "Absolute upper-left X") x = value;
        if (key == "Absolute upper-left Y") y = value;
        if (key == "Width") width = value;
        if (key == "Height") height = value;
        if (key == "Map State" && !line.contains("IsViewable")) return std::nullopt;
    }
    if (w.id.isEmpty() || width < 100) return std::nullopt;
    w.area = QRect(x, y, width, height);
    return w;
}

inline void xdotool(const QStringList& arguments) {
    run(QStringLiteral("xdotool"), arguments);
}

inline void click(const QPoint& at) {
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

// Picture i of the served test pages: a 480 x 320 PNG, a gradient with some detail, so the
// file is not trivially small.
inline QByteArray pagePicture(int i) {
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 320);
    gradient.setColorAt(0, QColor::fromHsv(i * 50, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((i * 50 + 120) % 360, 180, 120));
    painter.fillRect(image.rect(), gradient);
    for (int k = 0; k < 400; ++k)
        painter.fillRect((k * 37 + i * 11) % 480, (k * 53) % 320, 6, 6,
                         QColor::fromHsv(k % 360, 150, 200));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// "median (min-max)".
inline QString stats(std::vector<double> v, int precision = 0) {
    if (v.empty()) return QStringLiteral("n/a");
    std::sort(v.begin(), v.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(v[v.size() / 2], 0, 'f', precision)
        .arg(v.front(), 0, 'f', precision)
        .arg(v.back(), 0, 'f', precision);
}

}  // namespace zoda::bench
