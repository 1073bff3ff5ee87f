#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>

namespace zoda {

// An image file drawn cropped to fill the widget. The file is decoded off the UI thread, at
// the size it is drawn, when the widget is first painted: in a scrolling list only what comes
// into view is decoded. Until then, and when the file cannot be decoded, the placeholder (a
// text or an icon on a panel) shows.
class ThumbnailImage : public QWidget {
    Q_OBJECT
public:
    struct Placeholder {
        QString text;  // drawn in font, centred
        QFont font;
        QColor color;
        QColor background;
    };

    // An empty path shows the placeholder only.
    ThumbnailImage(QString path, Placeholder placeholder, QWidget* parent = nullptr);
    ~ThumbnailImage() override;

    enum class State { waiting, decoding, shown, failed };
    State state() const { return state_; }
    const QString& path() const { return path_; }

    // Decodes at most this many files at once, for every thumbnail of the process.
    static constexpr int kDecodeThreads = 2;

signals:
    // The decode ended: the image shows, or the placeholder stays.
    void decoded(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startDecode();

    QString path_;
    Placeholder placeholder_;
    State state_ = State::waiting;
    QImage image_;
    std::shared_ptr<std::atomic_bool> gone_ = std::make_shared<std::atomic_bool>(false);
};

}  // namespace zoda
