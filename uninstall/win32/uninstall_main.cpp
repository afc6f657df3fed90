/*
 * Enters the uninstaller without a console; RunUninstaller fetches the command line itself.
 */
#include <windows.h>

#include "uninstall/win32/uninstaller.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return suite::RunUninstaller(); }
