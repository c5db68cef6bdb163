// What every benchmark program shares: a clock, the counters of a process, a watchdog and the
// one-line JSON report that scripts/bench.sh reads from standard output.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/handles.h"

namespace fw_bench {

// Milliseconds on the performance counter; only differences mean anything.
double NowMs();
// Milliseconds since this process was created (its creation time as the system recorded it),
// so a figure includes the start of the process itself.
double MsSinceProcessStart();

struct ProcessCounters {
  std::uint64_t peakWorkingSetBytes = 0;
  std::uint64_t peakPagefileBytes = 0;
  double userMs = 0;
  double kernelMs = 0;
};
// Zeros where the system does not give them (a handle without query rights).
ProcessCounters ReadProcessCounters(HANDLE process = ::GetCurrentProcess());

// Ends this process with exit code 3 when it is still running after `milliseconds`: a benchmark
// that hangs (a window that never closes, a child that never ends) fails instead of stopping the
// benchmark command.
class Watchdog {
 public:
  Watchdog(DWORD milliseconds, const char* what);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  static DWORD WINAPI Main(LPVOID parameter);
  const char* m_what;
  DWORD m_milliseconds;
  fw::KernelHandle m_stop;
  fw::KernelHandle m_thread;
};

// One JSON object on one line: {"key": value, ...}.
class Report {
 public:
  Report& Add(const char* key, double value);
  Report& Add(const char* key, std::uint64_t value);
  Report& Add(const char* key, const std::wstring& value);
  Report& Add(const char* key, const std::vector<double>& values);
  Report& Add(const char* key, const ProcessCounters& counters);
  // Writes the line to standard output and flushes it.
  void Print() const;

 private:
  void Key(const char* key);
  std::string m_text;
};

// A command-line value after `name` ("--runs 5"), or `fallback`.
std::wstring Argument(int argc, wchar_t** argv, const wchar_t* name, const std::wstring& fallback = L"");
int IntArgument(int argc, wchar_t** argv, const wchar_t* name, int fallback);

}  // namespace fw_bench
