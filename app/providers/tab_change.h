#pragma once

#include <QFlags>

namespace zoda {

// What an updateTab changed in a tab, one flag a field.
enum class TabChange : quint16 {
    url = 1 << 0,
    title = 1 << 1,
    isLoading = 1 << 2,
    progress = 1 << 3,
    canGoBack = 1 << 4,
    canGoForward = 1 << 5,
    openedByPage = 1 << 6,
    isSecure = 1 << 7,
    controller = 1 << 8,
};
Q_DECLARE_FLAGS(TabChanges, TabChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(TabChanges)

}  // namespace zoda
