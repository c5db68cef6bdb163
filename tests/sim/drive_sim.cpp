/*
 * Keeps the simulated drives in one process-wide list that the simulated device port questions.
 * Drives get in through Add, directly or from the sections of a scenario file, and each question
 * first lets a live scenario refresh the list, then reads it under the mutex. The same object
 * holds the record of noted calls and the SCSI target. A drive can also be set to disappear after
 * a number of type answers, optionally counted only once a driver record shows a certain
 * operation. The refresh must happen before the mutex is taken, because reloading locks it too.
 */
#include "drive_sim.h"

#include "live_drive_scenario.h"

#include <cwctype>

namespace fw_sim {

namespace {
wchar_t Upper(wchar_t letter) { return static_cast<wchar_t>(std::towupper(letter)); }

// A missing file, section or key gives an empty text, which the callers treat as "not set". Values
// are cut at 1023 characters.
std::wstring ProfileText(const std::wstring& path, const std::wstring& section, const wchar_t* key) {
  wchar_t buffer[1024] = {};
  ::GetPrivateProfileStringW(section.c_str(), key, L"", buffer, 1024, path.c_str());
  return buffer;
}
// Keeps the low byte of each character, so vendor and product texts keep their value only within
// the one-byte range.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(static_cast<char>(c));
  return out;
}
UINT TypeFromName(const std::wstring& name) {
  if (name == L"removable") return DRIVE_REMOVABLE;
  if (name == L"fixed") return DRIVE_FIXED;
  if (name == L"remote") return DRIVE_REMOTE;
  if (name == L"cdrom") return DRIVE_CDROM;
  if (name == L"ramdisk") return DRIVE_RAMDISK;
  // Any other name is read as the numeric drive type, so "5" works as well as "cdrom"; text
  // without a number gives 0, which is DRIVE_UNKNOWN.
  return static_cast<UINT>(_wtoi(name.c_str()));
}
}  // namespace

// Tells whether the record file already contains the awaited operation. A file that can't be
// opened counts as "not yet", and sharing for writing lets another process keep its record open
// meanwhile.
bool DriverRecordHasPrepareUpdate(const std::wstring& path) {
  HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string text(::GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  if (!text.empty()) ::ReadFile(file, text.data(), DWORD(text.size()), &read, nullptr);
  ::CloseHandle(file);
  // Cuts the text to what was really read, so a failed or short read leaves no padding zeros to
  // search.
  text.resize(read);
  // The blank at the end is part of the pattern; without it a longer number beginning with 16426
  // would match as well.
  return text.find("GeneralOperation 2 16426 ") != std::string::npos;
}

SimulatedDrives& SimulatedDrives::Instance() {
  // Created on first use and never deleted, so it stays usable while other static objects are
  // destroyed. The initialiser must not reach Instance() again, as entering it recursively is
  // undefined; FollowScenarioFile therefore works on the object it is called on.
  static SimulatedDrives* instance = [] {
    auto* drives = new SimulatedDrives;
    // The simulator build of the product takes its drives from the scenario the test names.
    wchar_t path[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"FW_SIM_DRIVES", path, MAX_PATH) > 0) drives->FollowScenarioFile(path);
    return drives;
  }();
  return *instance;
}

// One entry per letter, compared in upper case: adding "e" when "E" exists replaces the whole
// entry, including its countdown and prepareRecord, and keeps its place in the list.
void SimulatedDrives::Add(const SimDrive& drive) {
  SimDrive copy = drive;
  copy.letter = Upper(drive.letter);
  std::lock_guard<std::mutex> lock(m_mutex);
  for (SimDrive& existing : m_drives) {
    if (existing.letter == copy.letter) {
      existing = copy;
      return;
    }
  }
  m_drives.push_back(copy);
}

void SimulatedDrives::Remove(wchar_t letter) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_drives.begin(); it != m_drives.end(); ++it) {
    if (it->letter == Upper(letter)) {
      // Erasing invalidates the iterator, so the loop has to end here; letters are unique, so
      // nothing is missed.
      m_drives.erase(it);
      return;
    }
  }
}

void SimulatedDrives::SetType(wchar_t letter, UINT type) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (SimDrive& drive : m_drives)
    if (drive.letter == Upper(letter)) drive.type = type;
}

// The next answers type questions get the real type and later ones DRIVE_NO_ROOT_DIR. A negative
// number switches the countdown off. An unknown letter is ignored.
void SimulatedDrives::LeaveAfterAnswers(wchar_t letter, int answers) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (SimDrive& drive : m_drives)
    if (drive.letter == Upper(letter)) drive.answersBeforeLeaving = answers;
}

// Empties the drive list alone; the record and the SCSI target stay until they are reset by their
// own calls.
void SimulatedDrives::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_drives.clear();
}

// Only the pointer is kept, so the target must outlive its use here; null removes it.
void SimulatedDrives::SetScsiTarget(ScsiTarget* target) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_target = target;
}

// Adds to the drives already present or replaces those with the same letter; it removes none. The
// result is false when the file names no drive section.
bool SimulatedDrives::LoadScenario(const std::wstring& path) {
  wchar_t names[4096] = {};
  ::GetPrivateProfileSectionNamesW(names, 4096, path.c_str());
  bool found = false;
  // The names come back one after another, each ended by a zero, with an empty name at the end.
  // The zeroed buffer makes a missing file look like an empty list.
  for (const wchar_t* name = names; *name; name += wcslen(name) + 1) {
    const std::wstring section = name;
    // "drive." and one letter make seven characters, so the letter is at index 6. The prefix is
    // compared without regard to case, and other sections are skipped.
    if (section.size() != 7 || _wcsnicmp(section.c_str(), L"drive.", 6) != 0) continue;
    SimDrive drive;
    drive.letter = section[6];
    const std::wstring type = ProfileText(path, section, L"type");
    drive.type = type.empty() ? DRIVE_REMOVABLE : TypeFromName(type);
    drive.vendor = Narrow(ProfileText(path, section, L"vendor"));
    drive.product = Narrow(ProfileText(path, section, L"product"));
    drive.openFails = ProfileText(path, section, L"open_fails") == L"1";
    drive.queryFails = ProfileText(path, section, L"query_fails") == L"1";
    const std::wstring leaving = ProfileText(path, section, L"leaves_after_answers");
    // Set only when the key is present, because 0 is a meaningful value: the drive is gone at the
    // first type question.
    if (!leaving.empty()) drive.answersBeforeLeaving = _wtoi(leaving.c_str());
    drive.prepareRecord = ProfileText(path, section, L"prepare_record");
    // Add takes the mutex itself, so it must not be held in this loop; the mutex isn't recursive.
    Add(drive);
    found = true;
  }
  return found;
}

std::vector<std::string> SimulatedDrives::Record() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_record;
}

void SimulatedDrives::ClearRecord() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_record.clear();
}

// Loads the scenario at once, so the drives are there before the first question. Later questions
// follow the file again through m_live.
void SimulatedDrives::FollowScenarioFile(const std::wstring& path) {
  m_live = std::make_shared<LiveDriveScenario>(path);
  m_live->Follow(*this);
}

void SimulatedDrives::FollowLiveScenario() const {
  // Set once before any question is asked; the reload takes the drives' own lock.
  if (m_live) m_live->Follow(const_cast<SimulatedDrives&>(*this));
}

// Bit 0 is A and bit 25 is Z, so drives C and E give 0x14. An entry with another character as its
// letter is left out of the mask.
DWORD SimulatedDrives::LogicalDrives() const {
  FollowLiveScenario();
  std::lock_guard<std::mutex> lock(m_mutex);
  DWORD mask = 0;
  for (const SimDrive& drive : m_drives)
    if (drive.letter >= L'A' && drive.letter <= L'Z') mask |= 1u << (drive.letter - L'A');
  return mask;
}

// Not const because asking can use up an answer. With answersBeforeLeaving at 2, two calls return
// the real type, the third sets DRIVE_NO_ROOT_DIR and moves the counter to -1, and later calls
// return that stored type.
UINT SimulatedDrives::DriveType(wchar_t letter) {
  FollowLiveScenario();
  std::lock_guard<std::mutex> lock(m_mutex);
  for (SimDrive& drive : m_drives) {
    if (drive.letter != Upper(letter)) continue;
    if (drive.answersBeforeLeaving < 0) return drive.type;
    // Until the record shows the operation, answers carry the real type and aren't counted. The
    // path is then cleared, so the file is no longer read and the countdown runs on its own.
    if (!drive.prepareRecord.empty()) {
      if (!DriverRecordHasPrepareUpdate(drive.prepareRecord)) return drive.type;
      drive.prepareRecord.clear();  // counted from here on
    }
    if (drive.answersBeforeLeaving == 0) drive.type = DRIVE_NO_ROOT_DIR;
    --drive.answersBeforeLeaving;
    return drive.type;
  }
  return DRIVE_NO_ROOT_DIR;
}

// Hands out a copy, so the caller can use it without the lock but won't see later changes. *found
// is left untouched when the letter is unknown.
bool SimulatedDrives::Find(wchar_t letter, SimDrive* found) const {
  FollowLiveScenario();
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const SimDrive& drive : m_drives) {
    if (drive.letter == Upper(letter)) {
      *found = drive;
      return true;
    }
  }
  return false;
}

void SimulatedDrives::Note(const std::string& line) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_record.push_back(line);
}

ScsiTarget* SimulatedDrives::Target() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_target;
}

}  // namespace fw_sim
