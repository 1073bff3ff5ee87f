/*
 * Helpers for the Windows entry point: they open a console for debugging and turn the UTF-16
 * command line into UTF-8 arguments for the engine.
 */
#include "utils.h"

// The Windows headers need windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <io.h>
// clang-format on

#include <cstdio>
#include <cwchar>
#include <iostream>

#include "host/common/host_description.h"
#include "host/windows/standin_engine/standin_engine.h"

void AttachDebugConsole() {
    if (!AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    zoda::engine::resyncOutputStreams();
}

std::vector<std::string> CollectCommandLineArguments() {
    int count = 0;
    // The split array must stay allocated until every item has been converted to a std::string;
    // after that it is released with LocalFree.
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) return {};
    // Adapts the array and its count to a range that applicationArguments can iterate with begin()
    // and end().
    struct Arguments {
        wchar_t** items;
        int count;
        wchar_t** begin() const { return items; }
        wchar_t** end() const { return items + count; }
    };
    auto arguments =
        zoda::host::applicationArguments<std::string>(Arguments{split, count}, WideToUtf8);
    LocalFree(split);
    return arguments;
}

std::string WideToUtf8(const wchar_t* text) {
    if (!text) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // size counts the terminator; for L"hé" it is 4, so length is 3 bytes. A size of 0 means the
    // text cannot be converted, for example because of WC_ERR_INVALID_CHARS.
    const int length = size - 1;
    if (size == 0 || length == 0) return {};
    std::string result(static_cast<size_t>(length), '\0');
    // The units up to the terminator: the n bytes leave no room for a converted terminator.
    const int converted =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(wcslen(text)),
                            result.data(), length, nullptr, nullptr);
    if (converted == 0) return {};
    return result;
}
