#pragma once

#include <QString>
#include <QVariant>

// The page script that takes a saved page's copy, and the rules around its result.
namespace zoda::offline {

// The isolated JavaScript world the snapshot and the cleaning run in: the page's scripts
// cannot reach or change what they call there.
inline constexpr quint32 kSnapshotWorld = 7;

// An expression that starts the snapshot in the page and gives true once it runs. The page
// script is asynchronous (it fetches style sheets and images); it leaves its outcome in the
// window property named key, where snapshotPollScript reads it.
QString snapshotStartScript(const QString& key);
// An expression giving null while the snapshot runs, the text "gone" when the page has lost
// it (it navigated away), and then, once, {html} or {error}.
QString snapshotPollScript(const QString& key);

// An expression giving html cleaned as the snapshot cleans its copy (no scripts, frames or
// embedded documents, no event-handler attributes or javascript: addresses, every style text
// escaped), as the text of its root element; the empty text when nothing is left.
QString cleanHtmlScript(const QString& html);

// The HTML held by a snapshot result: a JSON-quoted text is unquoted; anything that is not a
// text gives the empty text.
QString decodeSnapshotResult(const QVariant& result);

}  // namespace zoda::offline
