#pragma once

#include <QString>
#include <QUuid>
#include <memory>

namespace zoda {

// Keeps a tab's web view alive in the engine while some tab holds it. Copies share one id;
// dropping every copy lets the engine discard the view.
class KeepAliveToken {
public:
    // A token with a fresh identifier.
    static KeepAliveToken create() {
        return KeepAliveToken(
            std::make_shared<const QString>(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }

    const QString& id() const { return *mId; }
    // How many holders share this token (the engine's own copy included, once it has one).
    long useCount() const { return mId.use_count(); }
    bool operator==(const KeepAliveToken& other) const { return *mId == *other.mId; }

private:
    explicit KeepAliveToken(std::shared_ptr<const QString> id) : mId(std::move(id)) {}

    std::shared_ptr<const QString> mId;
};

}  // namespace zoda
