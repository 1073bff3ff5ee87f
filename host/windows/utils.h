#pragma once

#include <string>
#include <vector>

// Gives the process a console of its own and points the standard streams at it.
void AttachDebugConsole();

// The program's command-line arguments after the program name, as UTF-8 texts.
std::vector<std::string> CollectCommandLineArguments();

// The UTF-8 form of a UTF-16 text; empty for none, an empty text or one that cannot be
// converted (such as one holding an unpaired surrogate).
std::string WideToUtf8(const wchar_t* text);
