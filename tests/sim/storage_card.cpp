/*
 * Plays a removable card on the root of C:, with its drive type set through SimulatedDrives and
 * its files kept as real files. The constructor notes which files are already there, so RootFiles
 * and the destructor deal with later arrivals. For a card that appears late, the virtual clock
 * calls OnSleep after each sleep, which counts one-second waits once the prepare-update command is
 * known.
 */
#include "storage_card.h"

#include <string>

#include "drive_sim.h"

namespace fw_sim {
namespace {

std::vector<std::wstring> PlainFiles(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return names;
}

bool Contains(const std::vector<std::wstring>& names, const std::wstring& name) {
  for (const std::wstring& known : names)
    if (_wcsicmp(known.c_str(), name.c_str()) == 0) return true;
  return false;
}

}  // namespace

// Members are initialised in declaration order, so m_folder must stay declared before
// m_filesBefore, which is filled by listing it.
StorageCard::StorageCard(UINT type) : m_letter(L'C'), m_folder(L"C:\\"), m_filesBefore(PlainFiles(m_folder)) {
  SimDrive drive;
  drive.letter = m_letter;
  drive.type = type;  // no host folder: the letter keeps its own files
  SimulatedDrives::Instance().Add(drive);
}

StorageCard::~StorageCard() {
  // The clock's callback captures this object, so it is unhooked first; the clock must outlive the
  // card.
  if (m_clock) m_clock->SetAfterSleep(nullptr);
  SimulatedDrives::Instance().Remove(m_letter);
  SetWritable();
  for (const std::wstring& name : RootFiles()) ::DeleteFileW((m_folder + name).c_str());
}

std::wstring StorageCard::Drive() const { return std::wstring(1, m_letter) + L":"; }
std::wstring StorageCard::Folder() const { return m_folder; }
void StorageCard::SetType(UINT type) { SimulatedDrives::Instance().SetType(m_letter, type); }
void StorageCard::LeaveAfterAnswers(int answers) { SimulatedDrives::Instance().LeaveAfterAnswers(m_letter, answers); }

void StorageCard::SetReadOnly(const std::vector<std::wstring>& names) {
  std::vector<std::wstring> all = {L"~touch"};
  all.insert(all.end(), names.begin(), names.end());
  for (const std::wstring& name : all) {
    // Only folders created here are noted, so SetWritable leaves a folder that already had that
    // name alone.
    if (::CreateDirectoryW((m_folder + name).c_str(), nullptr)) m_blockers.push_back(name);
  }
}

void StorageCard::SetWritable() {
  for (const std::wstring& name : m_blockers) ::RemoveDirectoryW((m_folder + name).c_str());
  m_blockers.clear();
}

void StorageCard::AppearAfterPolls(VirtualClock& clock, int polls) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pollsDue = polls;
    m_clock = &clock;
    // The first sleep is measured from this moment.
    m_lastSleepEnd = clock.NowMilliseconds();
  }
  SetType(DRIVE_NO_ROOT_DIR);
  SetReadOnly();
  clock.SetAfterSleep([this](std::uint64_t now) { OnSleep(now); });
}

void StorageCard::OnPrepareUpdate() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_prepared = true;
  m_pollsSincePrepare = 0;
}

void StorageCard::WatchDriverRecord(const std::wstring& recordPath) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_driverRecord = recordPath;
}

int StorageCard::PollsSincePrepare() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pollsSincePrepare;
}

void StorageCard::OnSleep(std::uint64_t now) {
  bool appear = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Sleep length is the distance between two sleep ends: 5000 to 6000 counts as a poll, 5000 to
    // 5250 does not. The end is stored before the early return so that uncounted waits do not add
    // to the next one.
    const std::uint64_t slept = now - m_lastSleepEnd;
    m_lastSleepEnd = now;
    // The wait that first finds the command in the record is itself counted if it lasted one
    // second.
    if (!m_prepared && !m_driverRecord.empty()) m_prepared = DriverRecordHasPrepareUpdate(m_driverRecord);
    if (!m_prepared || slept != 1000) return;
    // Equality makes this true once: with three polls due, the third counted wait shows the card
    // and the fourth does nothing.
    appear = ++m_pollsSincePrepare == m_pollsDue;
  }
  if (appear) {
    // The blocking folders go before the type changes, so whoever sees the removable drive can
    // already create files on it.
    SetWritable();
    SetType(DRIVE_REMOVABLE);
  }
}

std::vector<std::wstring> StorageCard::RootFiles() const {
  std::vector<std::wstring> names;
  for (const std::wstring& name : PlainFiles(m_folder))
    if (!Contains(m_filesBefore, name)) names.push_back(name);
  return names;
}

std::vector<std::uint8_t> StorageCard::ReadRootFile(const std::wstring& name) const {
  std::vector<std::uint8_t> bytes;
  HANDLE file =
      ::CreateFileW((m_folder + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(::GetFileSize(file, nullptr));
  DWORD read = 0;
  if (!bytes.empty()) ::ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  // Trims to what was actually read; a failed read gives an empty result, as a missing file does.
  bytes.resize(read);
  ::CloseHandle(file);
  return bytes;
}

}  // namespace fw_sim
