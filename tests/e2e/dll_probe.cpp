// Loads the library named by its argument the plain way, by name only:
// exit code 0 when it was loaded, 1 when not.
//   dll_probe NAME.DLL

#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    return LoadLibraryA(argv[1]) != nullptr ? 0 : 1;
}
