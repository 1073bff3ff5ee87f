#pragma once

// The application icon: the window class's icon and the program's icon in the shell.
#define IDI_APP_ICON 101
