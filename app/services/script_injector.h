#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>

#include "app/models/extension_model.h"

namespace zoda {

class AuthService;
class DatabaseService;

namespace plugins {
class WebViewController;
}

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

    // Evaluates each listed script with a text in the controller's page, in list order, one
    // after the other, inside the guard of wrap(). Evaluation errors end the call.
    QCoro::Task<> injectScriptsInto(plugins::WebViewController* controller);

    // The guarded form of one script as the page evaluates it. The name and version are
    // escaped where they enter the comment and the two log strings.
    static QString wrap(const ExtensionModel& script);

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
