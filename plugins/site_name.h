#pragma once

#include <QString>
#include <QUrl>

namespace zoda::plugins {

// How a page's site is named to the user: the address bar, a page's dialogs and questions, and
// the labels of tabs, history and the speed dial all name it through here, so a look-alike
// name cannot pass for another site in one place and not in the others.
//
// An international label is shown in Unicode only when ICU's spoof checker passes it at the
// highly restrictive level with the recommended characters, and it matches none of the
// patterns that still pass for something else: a label of another script that reads as Latin
// letters outside that script's own top-level domains, Japanese marks that read as a slash or
// a dash beside Latin, a dot above an i, and letters shown only under their countries'
// domains. Otherwise it stays in its xn-- form.
class SiteName {
public:
    // host (Unicode or xn--, any case) as shown, in lower case; a host that is no valid
    // domain name comes back as given.
    static QString host(const QString& host);
    // The site of url for a line that names it: its shown host, without a leading "www.", and
    // its port when it has one; empty for an address without a host.
    static QString origin(const QUrl& url);
    // Whether a decoded label may be shown in Unicode under the top-level domain tld (in its
    // xn-- form when it has one, lower case).
    static bool isLabelShown(const QString& label, const QString& tld);
};

}  // namespace zoda::plugins
