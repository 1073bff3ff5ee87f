#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>

#include "app/models/extension_model.h"

namespace zoda {

class AuthService;
class DatabaseService;

// Runs the current user's enabled catalogue scripts in every page that finishes loading. The
// script cache of the main store is its only source. One instance per process.
class ScriptInjector {
public:
    static ScriptInjector& instance();

    ScriptInjector(DatabaseService& database, AuthService& auth);
    ScriptInjector(const ScriptInjector&) = delete;
    ScriptInjector& operator=(const ScriptInjector&) = delete;

    // Replaces the list with the enabled scripts the cache holds for the current user. Store
    // errors reach the caller and leave the list as it was.
    QCoro::Task<> initialize();

    // The scripts loaded by the last initialize, in the cache's order; empty before it.
    const QList<ExtensionModel>& scripts() const { return scripts_; }

    // The signed-in user's id, or "anonymous" for a guest: the store files a guest's scripts
    // there.
    QString _currentUserId() const;

private:
    static std::unique_ptr<ScriptInjector> _instance;

    DatabaseService& database_;
    AuthService& auth_;
    QList<ExtensionModel> scripts_;
};

}  // namespace zoda
