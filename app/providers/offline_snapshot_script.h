#pragma once

#include <QString>
#include <QVariant>

// The page script that takes a saved page's copy, and the rules around its result.
namespace zoda::offline {

// An expression that starts the snapshot in the page and gives true once it runs. The page
// script is asynchronous (it fetches style sheets and images); it leaves its outcome in the
// window property named key, where snapshotPollScript reads it.
QString snapshotStartScript(const QString& key);
// An expression giving null while the snapshot runs, the text "gone" when the page has lost
// it (it navigated away), and then, once, {html} or {error}.
QString snapshotPollScript(const QString& key);

// The HTML held by a snapshot result: a JSON-quoted text is unquoted; anything that is not a
// text gives the empty text.
QString decodeSnapshotResult(const QVariant& result);

}  // namespace zoda::offline
