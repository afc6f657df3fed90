#include <windows.h>

#include "uninstaller.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return suite::RunUninstaller(); }
