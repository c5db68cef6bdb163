// P4: RefreshDevices over whatever tree the benchmark command laid out under
// "%windir%\twain_32", and beside it, in the same process, its peer: a bare walk of the same
// tree with a version read (size, block, translation, CompanyName, ProductName, SpecialBuild)
// of every library.
//
//   bench_refresh [--runs N]
//
// Prints {"ours_ms": [...], "peer_ms": [...], "files", "libraries", "entries"}.
#include <windows.h>

#include <cwchar>
#include <vector>

#include "bench_support.h"
#include "discovery/device_info.h"
#include "discovery/refresh.h"
#include "win/handles.h"

namespace {

struct WalkCount {
  std::uint64_t files = 0;
  std::uint64_t libraries = 0;
};

bool EndsWithDll(const std::wstring& name) {
  return name.size() >= 4 && _wcsicmp(name.c_str() + name.size() - 4, L".dll") == 0;
}

void ReadVersion(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return;
  std::vector<unsigned char> block(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return;
  DWORD* translation = nullptr;
  UINT bytes = 0;
  if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &bytes) ||
      bytes < sizeof(DWORD))
    return;
  for (const wchar_t* key : {L"CompanyName", L"ProductName", L"SpecialBuild"}) {
    wchar_t query[128];
    std::swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", LOWORD(*translation), HIWORD(*translation), key);
    void* text = nullptr;
    UINT length = 0;
    ::VerQueryValueW(block.data(), query, &text, &length);
  }
}

void WalkAndReadVersions(const std::wstring& folder, WalkCount& count) {
  WIN32_FIND_DATAW entry;
  fw::FindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!find) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      WalkAndReadVersions(path, count);
      continue;
    }
    ++count.files;
    if (!EndsWithDll(name)) continue;
    ++count.libraries;
    ReadVersion(path);
  } while (::FindNextFileW(find.Get(), &entry));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fw_bench::Watchdog watchdog(600000, "refresh");
  const int runs = fw_bench::IntArgument(argc, argv, L"--runs", 5);
  const std::wstring folder = fw::DriverFolder();

  std::vector<double> ours, peer;
  WalkCount count;
  std::uint64_t entries = 0;
  for (int i = -1; i < runs; ++i) {  // run -1 warms the system's caches for both
    fw::ClearDevices();
    double start = fw_bench::NowMs();
    if (fw::RefreshDevices(L"") != 0) return 1;  // drivers only, as the service windows list
    const double refreshMs = fw_bench::NowMs() - start;
    entries = std::uint64_t(fw::g_arrDevices.GetSize());

    count = {};
    start = fw_bench::NowMs();
    WalkAndReadVersions(folder, count);
    const double walkMs = fw_bench::NowMs() - start;
    if (i < 0) continue;
    ours.push_back(refreshMs);
    peer.push_back(walkMs);
  }
  fw::ClearDevices();
  fw_bench::Report()
      .Add("ours_ms", ours)
      .Add("peer_ms", peer)
      .Add("files", count.files)
      .Add("libraries", count.libraries)
      .Add("entries", entries)
      .Print();
  return 0;
}
