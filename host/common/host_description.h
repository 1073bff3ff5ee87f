#pragma once

// What both forms of the host (the Linux program on Qt and the Windows program on the
// Windows API) take from this one place, so that they cannot drift apart.
// Plain C++: the Windows build has no Qt.
#include <iterator>
#include <vector>

namespace zoda::host {

// The engine project's folder beside the program.
inline constexpr char kProjectFolder[] = "data";

// The window as the host opens it, in logical units; the application retitles and resizes it.
inline constexpr char kWindowTitle[] = "browser";
inline constexpr int kWindowX = 10;
inline constexpr int kWindowY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

// The native plugins in the order they are registered with the engine; each name is also the
// plugin's registrar name and the prefix of its entry <Name>RegisterWithRegistrar.
#define ZODA_HOST_PLUGINS(X) \
    X(CloudFirestorePlugin)  \
    X(ConnectivityPlugin)    \
    X(WindowSizePlugin)      \
    X(FileSelectorPlugin)    \
    X(FirebaseAuthPlugin)    \
    X(FirebaseCorePlugin)    \
    X(WebviewPlugin)         \
    X(PermissionsPlugin)     \
    X(ScreenInfoPlugin)      \
    X(SharePlugin)           \
    X(UrlLauncherPlugin)     \
    X(WindowManagerPlugin)

#define ZODA_HOST_PLUGIN_NAME(name) #name,
inline constexpr const char* kPluginNames[] = {ZODA_HOST_PLUGINS(ZODA_HOST_PLUGIN_NAME)};
#undef ZODA_HOST_PLUGIN_NAME

// The application's arguments: every argument after the program name, in order, each
// converted on its own. A failed conversion yields an empty text in its place, so no argument
// moves.
template <typename Text, typename Range, typename Convert>
std::vector<Text> applicationArguments(const Range& commandLine, Convert convert) {
    std::vector<Text> result;
    auto it = std::begin(commandLine);
    const auto end = std::end(commandLine);
    if (it == end) return result;
    for (++it; it != end; ++it) result.push_back(convert(*it));
    return result;
}

}  // namespace zoda::host
