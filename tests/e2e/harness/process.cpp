#include "process.h"

#include <tlhelp32.h>

#include <algorithm>

namespace fw_e2e {

namespace {

fw::KernelHandle MakeKillOnCloseJob() {
  fw::KernelHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.IsValid()) return {};
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  // A job without this limit would not end its processes on closing, so it is dropped and the
  // caller gets an empty handle.
  if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) return {};
  return job;
}

std::vector<DWORD> JobProcessIds(HANDLE job) {
  // Room for far more processes than a test starts; the call fails if it is too small.
  constexpr DWORD kMaxIds = 256;
  // The id list has a variable length and runs on past the end of the struct, in the same buffer.
  std::vector<BYTE> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + kMaxIds * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, list, static_cast<DWORD>(buffer.size()), nullptr))
    return {};
  std::vector<DWORD> ids;
  for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
  return ids;
}

// Descendants by parent links: the fallback when no job could be made.
std::vector<DWORD> SnapshotTree(DWORD root) {
  fw::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return {root};
  std::vector<std::pair<DWORD, DWORD>> links;  // (pid, parent)
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry))
    links.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
  std::vector<DWORD> tree;
  // A child keeps its parent's id after the parent has exited, so the children of a dead root are
  // still found, while the root itself is left out.
  bool rootAlive = std::any_of(links.begin(), links.end(), [root](const auto& link) { return link.first == root; });
  if (rootAlive) tree.push_back(root);
  std::vector<DWORD> parents{root};
  while (!parents.empty()) {
    DWORD parent = parents.back();
    parents.pop_back();
    // With root 10 alive and links (20, 10) and (30, 20), the tree becomes 10, 20, 30. The search
    // in `tree` keeps an id from being added twice, so the walk ends even if reused ids form a
    // loop.
    for (const auto& [pid, ppid] : links)
      if (ppid == parent && pid != root && std::find(tree.begin(), tree.end(), pid) == tree.end()) {
        tree.push_back(pid);
        parents.push_back(pid);
      }
  }
  return tree;
}

// Wine starts its desktop process (C:\windows\explorer.exe) from the first program that needs a
// desktop after the last one closed it, so it lands in that program's tree and job, and it stays
// while anything else uses the desktop. The system's programs lie in the Windows folder itself or
// its system folders; a program under test never does. The folders below it are another matter:
// a shipped updater's copy runs from the system's temporary folder (<windows>\Temp\ZAA_FW_...).
bool IsSystemProcess(DWORD id) {
  fw::KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  if (!process.IsValid()) return false;
  wchar_t image[1024] = {};
  DWORD length = 1024;
  if (!QueryFullProcessImageNameW(process.Get(), 0, image, &length)) return false;
  wchar_t windows[MAX_PATH] = {};
  const UINT folderLength = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (folderLength == 0 || folderLength >= MAX_PATH - 1) return false;
  std::wstring folder(windows, folderLength);
  if (folder.back() != L'\\') folder += L'\\';
  const std::wstring path(image, length);
  const std::size_t lastSlash = path.find_last_of(L'\\');
  if (lastSlash == std::wstring::npos) return false;
  const std::wstring imageFolder = path.substr(0, lastSlash + 1);
  for (const wchar_t* systemFolder : {L"", L"system32\\", L"syswow64\\"}) {
    const std::wstring candidate = folder + systemFolder;
    if (imageFolder.size() == candidate.size() && _wcsicmp(imageFolder.c_str(), candidate.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

std::optional<Process> Process::Start(const std::wstring& commandLine, const StartOptions& options, DWORD* error) {
  fw::KernelHandle job = options.ownWholeTree ? MakeKillOnCloseJob() : fw::KernelHandle();
  std::wstring mutableLine = commandLine;  // CreateProcessW may write into it
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  fw::FileHandle output;
  if (!options.outputFile.empty()) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    output.Reset(CreateFileW(options.outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output.IsValid()) {
      if (error) *error = GetLastError();
      return std::nullopt;
    }
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.Get();
    startup.hStdError = output.Get();
  }
  PROCESS_INFORMATION info{};
  // Suspended until it is in the job, so nothing it starts escapes the job.
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | (job.IsValid() ? CREATE_SUSPENDED : 0);
  if (options.withoutConsole) flags |= DETACHED_PROCESS;
  const wchar_t* directory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, output.IsValid(), flags, nullptr, directory,
                      &startup, &info)) {
    if (error) *error = GetLastError();
    return std::nullopt;
  }
  fw::KernelHandle process(info.hProcess);
  fw::KernelHandle thread(info.hThread);
  if (job.IsValid()) {
    // Without the job the process still runs; the tree is then found by parent links.
    if (!AssignProcessToJobObject(job.Get(), process.Get())) job.Reset();
    ResumeThread(thread.Get());
  }
  return Process(std::move(process), std::move(job), info.dwProcessId);
}

Process::Process(fw::KernelHandle process, fw::KernelHandle job, DWORD id)
    : process_(std::move(process)), job_(std::move(job)), id_(id) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // The process held so far has to be ended before its handles are replaced.
    EndIfRunning();
    process_ = std::move(other.process_);
    job_ = std::move(other.job_);
    id_ = other.id_;
  }
  return *this;
}

Process::~Process() { EndIfRunning(); }

void Process::EndIfRunning() {
  if (process_.IsValid() && IsRunning()) Terminate();
  // Closing the job ends whatever the process left behind.
  job_.Reset();
}

bool Process::WaitForExit(DWORD timeoutMs) const {
  if (!process_.IsValid()) return true;
  return WaitForSingleObject(process_.Get(), timeoutMs) == WAIT_OBJECT_0;
}

std::optional<DWORD> Process::ExitCode() const {
  // The wait tells a running process from a finished one; GetExitCodeProcess alone reports
  // STILL_ACTIVE (259), which could also be a real exit code.
  if (!process_.IsValid() || !WaitForExit(0)) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
  return code;
}

std::vector<DWORD> Process::LiveTree() const {
  std::vector<DWORD> tree = job_.IsValid() ? JobProcessIds(job_.Get()) : SnapshotTree(id_);
  // The started process itself is kept even if its image lies in the Windows folder.
  tree.erase(std::remove_if(tree.begin(), tree.end(), [this](DWORD id) { return id != id_ && IsSystemProcess(id); }),
             tree.end());
  return tree;
}

bool Process::Terminate(UINT exitCode, DWORD waitMs) {
  if (!process_.IsValid()) return true;
  if (job_.IsValid())
    TerminateJobObject(job_.Get(), exitCode);
  else
    for (DWORD pid : SnapshotTree(id_)) {
      // The root gets a null handle and is skipped, since it is ended below through process_.
      fw::KernelHandle other(pid == id_ ? nullptr : OpenProcess(PROCESS_TERMINATE, FALSE, pid));
      if (other.IsValid()) TerminateProcess(other.Get(), exitCode);
    }
  // This also covers a job or tree call that did not end the root. Termination is asynchronous, so
  // the wait that follows confirms it.
  if (!WaitForExit(0)) TerminateProcess(process_.Get(), exitCode);
  return WaitForExit(waitMs);
}

std::wstring ProcessExeName(DWORD id) {
  fw::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return L"";
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry))
    if (entry.th32ProcessID == id) return entry.szExeFile;
  return L"";
}

bool HasConsole() {
  // Wine gives a program started with its output on no terminal a console handle but no console
  // behind it: what counts is a screen buffer to open.
  const fw::FileHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
  return console.IsValid();
}

std::wstring QuoteArgument(const std::wstring& argument) {
  // An empty argument is quoted too, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  // Backslashes are literal except before a quote, where each one needs doubling.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // The pending backslashes are written once the next character is known. In a\"b, one backslash
    // before the quote becomes 1 * 2 + 1 = 3, giving "a\\\"b".
    if (c == L'"')
      quoted.append(backslashes * 2 + 1, L'\\');
    else
      quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line += L' ';
    line += QuoteArgument(argument);
  }
  return line;
}

std::wstring ExecutableDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L".";
    // A length equal to the buffer size means the path was cut, so the buffer doubles, from 260 to
    // 520 and so on, and the call is repeated.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::wstring PathFromEnvironment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  // The first call's size includes the null and the second's length does not, so a good read has
  // length < size. If the value grew in between, the result is empty.
  value.resize(length < size ? length : 0);
  std::replace(value.begin(), value.end(), L'/', L'\\');
  return value;
}

StrayProcessGuard::~StrayProcessGuard() {
  if (!id) return;
  fw::KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
  // A zero wait that times out means the process is still running; the wait needs the SYNCHRONIZE
  // right requested above.
  if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(process.Get(), 1);
}

}  // namespace fw_e2e
