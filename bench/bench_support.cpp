#include "bench_support.h"

#include <psapi.h>

#include <cstdio>
#include <cstdlib>

namespace fw_bench {
namespace {

double FileTimeMs(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return double(value.QuadPart) / 10000.0;  // 100 ns units
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(size_t(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr, nullptr);
  return result;
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", unsigned(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.4f", value);
  return text;
}

}  // namespace

double NowMs() {
  LARGE_INTEGER frequency, now;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&now);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double MsSinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  ::GetSystemTimePreciseAsFileTime(&now);
  return FileTimeMs(now) - FileTimeMs(created);
}

ProcessCounters ReadProcessCounters(HANDLE process) {
  ProcessCounters counters;
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof(memory);
  if (::GetProcessMemoryInfo(process, &memory, sizeof(memory))) {
    counters.peakWorkingSetBytes = memory.PeakWorkingSetSize;
    counters.peakPagefileBytes = memory.PeakPagefileUsage;
  }
  FILETIME created, exited, kernel, user;
  if (::GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    counters.userMs = FileTimeMs(user);
    counters.kernelMs = FileTimeMs(kernel);
  }
  return counters;
}

Watchdog::Watchdog(DWORD milliseconds, const char* what) : m_what(what), m_milliseconds(milliseconds) {
  m_stop.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  m_thread.Reset(::CreateThread(nullptr, 0, &Watchdog::Main, this, 0, nullptr));
}

Watchdog::~Watchdog() {
  ::SetEvent(m_stop.Get());
  if (m_thread) ::WaitForSingleObject(m_thread.Get(), INFINITE);
}

DWORD WINAPI Watchdog::Main(LPVOID parameter) {
  auto* self = static_cast<Watchdog*>(parameter);
  if (::WaitForSingleObject(self->m_stop.Get(), self->m_milliseconds) == WAIT_TIMEOUT) {
    std::fprintf(stderr, "watchdog: %s did not end within %lu ms\n", self->m_what, self->m_milliseconds);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
  }
  return 0;
}

void Report::Key(const char* key) {
  m_text += m_text.empty() ? "{" : ", ";
  m_text += JsonString(key) + ": ";
}

Report& Report::Add(const char* key, double value) {
  Key(key);
  m_text += Number(value);
  return *this;
}

Report& Report::Add(const char* key, std::uint64_t value) {
  Key(key);
  m_text += std::to_string(value);
  return *this;
}

Report& Report::Add(const char* key, const std::wstring& value) {
  Key(key);
  m_text += JsonString(Utf8(value));
  return *this;
}

Report& Report::Add(const char* key, const std::vector<double>& values) {
  Key(key);
  m_text += "[";
  for (size_t i = 0; i < values.size(); ++i) m_text += (i ? ", " : "") + Number(values[i]);
  m_text += "]";
  return *this;
}

Report& Report::Add(const char* key, const ProcessCounters& counters) {
  Key(key);
  m_text += "{\"peak_working_set\": " + std::to_string(counters.peakWorkingSetBytes) +
            ", \"peak_pagefile\": " + std::to_string(counters.peakPagefileBytes) +
            ", \"user_ms\": " + Number(counters.userMs) + ", \"kernel_ms\": " + Number(counters.kernelMs) + "}";
  return *this;
}

void Report::Print() const {
  std::printf("%s}\n", m_text.empty() ? "{" : m_text.c_str());
  std::fflush(stdout);
}

std::wstring Argument(int argc, wchar_t** argv, const wchar_t* name, const std::wstring& fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::wstring(argv[i]) == name) return argv[i + 1];
  return fallback;
}

int IntArgument(int argc, wchar_t** argv, const wchar_t* name, int fallback) {
  const std::wstring value = Argument(argc, argv, name);
  return value.empty() ? fallback : std::wcstol(value.c_str(), nullptr, 10);
}

}  // namespace fw_bench
