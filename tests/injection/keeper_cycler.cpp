// keeper_cycler COUNT: a process that loads the hook library itself and lets it go again, COUNT times,
// for the keeper tests. Exits 0 once done, 2 when the library cannot be loaded.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 3;
  const int cycles = std::atoi(argv[1]);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    HMODULE library = LoadLibraryW(L"Guardlet.dll");
    if (!library) return 2;
    Sleep(cycle % 3);  // its keeper starts and waits, or not yet
    FreeLibrary(library);
  }
  return 0;
}
