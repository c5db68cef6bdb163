/*
 * Turns an INI scenario into a scripted scanner and leaves what the scanner received in files.
 * LoadStorageScenario reads the keys into a StorageScenarioFile, and ScenarioScsiTarget builds
 * from it a scanner and the inner target that feeds it. Each pass-through request goes to the
 * inner target first; the wrapper then looks at the scanner's state to decide whether the image or
 * the record must be written. ScenarioStorageTarget sets this up once from the environment.
 */
#include "storage_scenario.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <memory>

namespace fw_sim {
namespace {

std::wstring Text(const std::wstring& path, const wchar_t* key) {
  wchar_t buffer[1024] = {};
  ::GetPrivateProfileStringW(L"scanner", key, L"", buffer, 1024, path.c_str());
  return buffer;
}

bool Flag(const std::wstring& path, const wchar_t* key) { return Text(path, key) == L"1"; }

// Drops spaces and keeps empty items: "3, 0,1" gives 3, 0 and 1, while an empty text gives one
// empty item, not none.
std::vector<std::wstring> Split(const std::wstring& text) {
  std::vector<std::wstring> items;
  std::wstring item;
  for (wchar_t c : text + L",") {
    if (c == L',') {
      items.push_back(item);
      item.clear();
    } else if (c != L' ') {
      item += c;
    }
  }
  return items;
}

// "write,2,command" gives WriteData, chunk 2, CommandFails. All three parts are required, even for
// finish, where the chunk is ignored. On false the fault may be half filled and must be dropped.
bool ParseFault(const std::wstring& text, StorageFault& fault) {
  const auto parts = Split(text);
  if (parts.size() != 3) return false;
  if (parts[0] == L"address")
    fault.step = StorageStep::SetAddress;
  else if (parts[0] == L"write")
    fault.step = StorageStep::WriteData;
  else if (parts[0] == L"finish")
    fault.step = StorageStep::Finish;
  else
    return false;
  fault.chunk = _wtoi(parts[1].c_str());
  if (parts[2] == L"command")
    fault.kind = StorageFaultKind::CommandFails;
  else if (parts[2] == L"status")
    fault.kind = StorageFaultKind::StatusQueryFails;
  else if (parts[2] == L"never")
    fault.kind = StorageFaultKind::NeverDone;
  else if (parts[2] == L"throws")
    fault.kind = StorageFaultKind::Throws;
  else
    return false;
  return true;
}

std::string Narrow(const std::wstring& text) {
  char buffer[MAX_PATH * 2] = {};
  ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
  return buffer;
}

}  // namespace

// The members are built in declaration order: the scanner reads m_file, not the moved-from
// parameter, and the inner target keeps a reference to the scanner.
ScenarioScsiTarget::ScenarioScsiTarget(StorageScenarioFile file)
    : m_file(std::move(file)), m_scanner(m_file.scenario), m_target(m_file.letter, m_scanner) {}

// The destructor's body runs before the members go, so the scanner's requests can still be read.
ScenarioScsiTarget::~ScenarioScsiTarget() { WriteRecord(); }

bool ScenarioScsiTarget::PassThroughDirect(wchar_t letter, void* block, DWORD blockSize, DWORD* returned) {
  const std::size_t chunks = m_scanner.Chunks().size();
  const bool ok = m_target.PassThroughDirect(letter, block, blockSize, returned);
  // Taken before the file writes below, which may change the thread's last error, and put back for
  // the caller.
  const DWORD error = ::GetLastError();
  // A grown chunk list means this request stored data; queries and other commands leave the image
  // file alone.
  if (m_scanner.Chunks().size() != chunks && !m_file.receivedImagePath.empty())
    m_scanner.WriteReceivedImage(Narrow(m_file.receivedImagePath));
  if (!m_scanner.Requests().empty() && m_scanner.Requests().back().IsCommand(6)) WriteRecord();
  ::SetLastError(error);
  return ok;
}

// Rewrites the whole list each time, so a later call replaces the earlier record with a longer
// one. Binary mode keeps "\r\n" as written.
void ScenarioScsiTarget::WriteRecord() const {
  if (m_file.recordPath.empty()) return;
  std::ofstream out(Narrow(m_file.recordPath), std::ios::binary | std::ios::trunc);
  for (const StorageRequest& request : m_scanner.Requests()) out << DescribeRequest(request) << "\r\n";
}

ScsiTarget* ScenarioStorageTarget() {
  // Runs once per process. A null result is kept too, so setting the variable after the first call
  // has no effect.
  static const std::unique_ptr<ScenarioScsiTarget> target = []() -> std::unique_ptr<ScenarioScsiTarget> {
    wchar_t path[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"FW_SIM_STORAGE", path, MAX_PATH) == 0) return nullptr;
    StorageScenarioFile file = LoadStorageScenario(path);
    if (file.letter == 0) return nullptr;
    auto made = std::make_unique<ScenarioScsiTarget>(std::move(file));
    // Left registered, the inner target would answer the port directly and no files would be
    // written.
    SimulatedDrives::Instance().SetScsiTarget(nullptr);  // the inner target registered itself
    return made;
  }();
  return target.get();
}

StorageScenarioFile LoadStorageScenario(const std::wstring& path) {
  StorageScenarioFile file;
  const std::wstring drive = Text(path, L"drive");
  if (drive.empty()) return file;
  file.letter = wchar_t(std::towupper(drive[0]));
  const std::wstring busy = Text(path, L"busy_before_chunk");
  // Without this check an empty value would add a single 0, because Split returns one item for it.
  if (!busy.empty())
    for (const std::wstring& count : Split(busy)) file.scenario.busyRepliesBeforeChunk.push_back(_wtoi(count.c_str()));
  file.scenario.busyForever = Flag(path, L"busy_forever");
  file.scenario.busyQueryFails = Flag(path, L"busy_query_fails");
  file.scenario.chunkQueriesFail = Flag(path, L"chunk_queries_fail");
  file.scenario.statusPollsBeforeDone = _wtoi(Text(path, L"status_polls").c_str());
  StorageFault fault{};
  // At most one fault is taken; a missing or unparsable text leaves the list empty.
  if (ParseFault(Text(path, L"fault"), fault)) file.scenario.faults.push_back(fault);
  file.receivedImagePath = Text(path, L"received_image");
  file.recordPath = Text(path, L"record");
  return file;
}

std::string DescribeRequest(const StorageRequest& r) {
  char line[96];
  if (r.cdb[10] == 0xFF) {
    std::snprintf(line, sizeof line, "q%u", unsigned(r.cdb[11]));
  } else if (r.payload.size() == 4 && r.IsCommand(4)) {
    // The payload holds the address high byte first: 00 00 40 00 prints as 0x00004000.
    std::snprintf(line, sizeof line, "c4 addr=0x%02X%02X%02X%02X", r.payload[0], r.payload[1], r.payload[2],
                  r.payload[3]);
  } else {
    std::snprintf(line, sizeof line, "c%u len=%lu", unsigned(r.cdb[12]),
                  static_cast<unsigned long>(r.dataTransferLength));
  }
  return line;
}

}  // namespace fw_sim
