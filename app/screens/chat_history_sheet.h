#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/models/chat_message.h"

class QLabel;
class QVBoxLayout;

namespace zoda {

// The chat's messages grouped by day, from the chat screen's "Chat History" button. A tap on a
// tile and its delete button run the actions the chat screen gives, with the message's index.
class HistorySheet : public QWidget {
    Q_OBJECT
public:
    using IndexAction = std::function<void(int index)>;

    // messages is the chat screen's own list; the sheet reads it on every build.
    HistorySheet(const QList<ChatMessage>* messages, IndexAction onTap, IndexAction onDelete,
                 QWidget* parent = nullptr);

    // Lays the list out again from the messages.
    void build();
    QLabel* countLabel() const { return count_; }
    // The day keys shown, in order.
    QStringList groupKeys() const;
    // The tiles built so far; the first screenful at once, the others while the sheet shows.
    QList<QWidget*> tiles() const;
    bool isBuilt() const { return nextRow_ >= rows_.size(); }

    // "Today", "Yesterday", a weekday within the last 7 days, else day/month/year.
    static QString _formatDateKey(const QDateTime& stamp, const QDateTime& now);
    static QString _formatTime(const QDateTime& stamp);
    // The content as one line: line feeds made blanks, trimmed.
    static QString preview(const QString& content);

signals:
    // Every tile is built.
    void built();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A day's header (index -1, with its count) or one message's tile, in the order shown.
    struct Row {
        int index;
        QString key;
        int count;
    };
    void buildMore();
    QWidget* groupHeader(const QString& key, int count);
    QWidget* tile(int index);

    const QList<ChatMessage>* messages_;
    IndexAction onTap_;
    IndexAction onDelete_;
    QWidget* handle_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QStringList groupKeys_;
    QList<QWidget*> tiles_;
    QList<Row> rows_;
    int nextRow_ = 0;
    QTimer more_;
    double dragStartY_ = 0;
    int dragStartHeight_ = 0;
};

}  // namespace zoda
