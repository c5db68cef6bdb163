/* The Wine session's desktop anchor (started by scripts/with-wine-session.sh).
 *
 * wineserver closes a desktop one second after the last program using it ends, and Wine's
 * desktop process (explorer /desktop) goes with it; the next program starts a new one. That
 * desktop process inherits the Unix standard streams of the program that started it, so a test
 * runner reading a test's output through a pipe waited that second after every test. This
 * program stays on the desktop for the whole session, so the desktop and its process, started
 * once with no pipe attached, outlive every test.
 *
 * A message-only window: on the desktop's list of users, never on the screen nor among the
 * top-level windows a test enumerates. Once it is there (and with it the desktop process) it
 * writes "ready" to its standard output; it ends with the session's wineserver. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)previous;
  (void)commandLine;
  (void)show;
  HWND window = CreateWindowExW(0, L"STATIC", L"fw desktop anchor", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, instance, NULL);
  if (!window) return 1;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &written, NULL);
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
