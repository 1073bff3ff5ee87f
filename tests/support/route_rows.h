/*
 * Fills the current Qt test's data table with one row per route, so a data-driven test runs once
 * for each route.
 */
#pragma once

#include <QTest>

namespace zoda::test {

// The fifteen named routes and the screen each opens, as a data table ("route", "screen").
inline void addRouteRows() {
    // Columns must exist before any row, and each row streams its values in this order: route,
    // then screen.
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("screen");
    const char* rows[][2] = {
        {"/browser", "BrowserScreen"},
        {"/history", "TimeTravelHistoryScreen"},
        {"/extensions", "ExtensionStoreScreen"},
        {"/dashboard", "DashboardScreen"},
        {"/auth", "AuthScreen"},
        {"/fossils", "FossilPagesScreen"},
        {"/ai", "AiAgentScreen"},
        {"/privacy", "PrivacyModeScreen"},
        {"/bookmarks", "BookmarksScreen"},
        {"/settings", "SettingsScreen"},
        {"/setup-profile", "SetupProfileScreen"},
        {"/downloads", "DownloadsScreen"},
        {"/feedback", "FeedbackScreen"},
        {"/language", "LanguageSelectionScreen"},
        {"/exam", "ExamScreen"},
    };
    // row[0] + 1 skips the leading slash for the row's tag, so "/browser" runs as "browser".
    for (const auto& row : rows)
        QTest::newRow(row[0] + 1) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

}  // namespace zoda::test
