#pragma once

#include <QString>

namespace zoda::paths {

// The user's documents folder (XDG_DOCUMENTS_DIR, else the one user-dirs.dirs of the
// configuration folder names, else $HOME/Documents); created on demand.
QString documentsDirectory();
// The application-support folder: the user's data folder (XDG_DATA_HOME, else
// $HOME/.local/share) followed by the company and product names; created on demand.
QString applicationSupportDirectory();
// The user's downloads folder (XDG_DOWNLOAD_DIR, else the one user-dirs.dirs names, else
// $HOME/Downloads).
QString downloadsDirectory();
// The folder for the database layer's default databases (under the application support folder).
QString databasesDirectory();
// The web view profile's folder (cookies, storage, cache) under the application-support folder;
// not created here (the web view engine makes it when it opens the profile).
QString webViewProfileDirectory();

}  // namespace zoda::paths
