#include "fwpack/posix_builder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "fwpack/posix_tree.h"
#include "builder/package_builder_paths.h"
#include "builder/updater_image.h"
#include "text/utf_text.h"

namespace fw {
namespace {

std::wstring Wide(const std::string& path) { return WideFromUtf8(path); }

// The whole file, or the errno of the call that failed.
std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path, std::uint32_t& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::uint32_t(errno);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::uint32_t(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return bytes;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside the output that becomes the output only when it is complete.
class PartialOutput {
 public:
  StepFailure Create(const std::string& output) {
    std::string name = FolderOf(output) + "/.fw-pack-XXXXXX";
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0) return StepFailure(L"creating a temporary file beside " + Wide(output), std::uint32_t(errno));
    m_strPath = name;
    return {};
  }
  int Descriptor() const { return m_fd; }
  const std::string& Path() const { return m_strPath; }

  StepFailure Commit(const std::string& output) {
    // The permissions a file created afresh gets, not mkstemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(m_fd, 0666 & ~mask) != 0 || ::fsync(m_fd) != 0)
      return StepFailure(L"writing " + Wide(m_strPath), std::uint32_t(errno));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) return StepFailure(L"closing " + Wide(m_strPath), std::uint32_t(errno));
    if (::rename(m_strPath.c_str(), output.c_str()) != 0)
      return StepFailure(L"replacing " + Wide(output), std::uint32_t(errno));
    m_strPath.clear();
    return {};
  }

  ~PartialOutput() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_strPath.empty()) ::unlink(m_strPath.c_str());
  }

 private:
  int m_fd = -1;
  std::string m_strPath;  // empty once it became the output
};

// Whether `folder` is a folder, for a line that says what is wrong with it.
StepFailure CheckFolder(const std::string& folder, const std::wstring& what) {
  struct stat about {};
  if (::stat(folder.c_str(), &about) != 0) {
    const int error = errno;
    const std::wstring step = L"finding " + what + L" " + Wide(folder);
    return StepFailure(error == ENOENT ? step + L": there is no such folder" : step, std::uint32_t(error));
  }
  if (!S_ISDIR(about.st_mode))
    return StepFailure(L"finding " + what + L" " + Wide(folder) + L": it is a file, not a folder", ENOTDIR);
  return {};
}

// The names of the regular files directly in `folder` (links not followed).
StepFailure ListRootFiles(const std::string& folder, std::vector<std::wstring>& files) {
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) return StepFailure(L"listing " + Wide(folder), std::uint32_t(errno));
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (!entry) break;
    struct stat about {};
    const std::string path = folder + '/' + entry->d_name;
    if (::lstat(path.c_str(), &about) == 0 && S_ISREG(about.st_mode)) files.push_back(Wide(entry->d_name));
  }
  const int error = errno;
  ::closedir(directory);
  if (error != 0) return StepFailure(L"listing " + Wide(folder), std::uint32_t(error));
  return {};
}

PosixBuildResult Failed(StepFailure failure, PosixBuildResult result = {}) {
  result.failure = std::move(failure);
  return result;
}

}  // namespace

std::string OutputFolderName(const std::string& output) {
  const std::size_t last = output.rfind('/');
  if (last == std::string::npos) return "";
  const std::string folder = output.substr(0, last);
  const std::size_t before = folder.rfind('/');
  return before == std::string::npos ? folder : folder.substr(before + 1);
}

PosixBuildResult BuildUpdater(const std::string& program, const std::string& data, const std::string& output,
                              const PackOptions& options, bool allowIncomplete) {
  PosixBuildResult result;
  StepFailure failure = CheckFolder(data, L"the Data folder");
  if (failure.Failed()) return Failed(failure);
  failure = CheckFolder(FolderOf(output), L"the folder of the output");
  if (failure.Failed()) return Failed(failure);

  std::uint32_t error = 0;
  std::optional<std::vector<std::uint8_t>> image = ReadAll(program, error);
  if (!image) return Failed(StepFailure(L"reading the program " + Wide(program), error));
  const std::wstring refusal = CutToProgramImage(*image);
  if (!refusal.empty())
    return Failed(
        StepFailure(L"refusing the program " + Wide(program) + L" as the front of an updater: " + refusal, ENOEXEC));

  // A tree without a model list or a catalogue makes an updater that starts and offers nothing:
  // refused unless asked for, then said.
  std::vector<std::wstring> files;
  failure = ListRootFiles(data, files);
  if (failure.Failed()) return Failed(failure);
  const std::wstring missing = DescribeMissingPackageFiles(files);
  if (!missing.empty()) {
    if (!allowIncomplete)
      return Failed(StepFailure(
          L"refusing " + Wide(data) + L": it is not a package (" + missing + L"); --allow-incomplete packs it", 0));
    result.warnings.push_back(L"warning: " + Wide(data) + L" is not a package (" + missing +
                              L"); it is packed as it is");
  }
  // The model's icon, by the same rule as the Windows builder: a failure is reported, the
  // build goes on with the tool's own icon.
  const std::string icon = data + "/FW/" + OutputFolderName(output) + "/exe.ico";
  if (::access(icon.c_str(), F_OK) == 0) {
    const std::optional<std::vector<std::uint8_t>> bytes = ReadAll(icon, error);
    std::wstring sizes;
    const ModelIconResult given =
        bytes ? GiveModelIcon(*image, bytes->data(), bytes->size(), &sizes) : ModelIconResult::kIconDamaged;
    if (given == ModelIconResult::kIconDamaged)
      result.warnings.push_back(L"giving the updater the icon " + Wide(icon) + L": the icon file cannot be read");
    else if (given == ModelIconResult::kNoIconsToReplace)
      result.warnings.push_back(L"giving the updater the icon " + Wide(icon) + L": the program has no icons");
    else if (given == ModelIconResult::kNoImageOfItsSizes)
      result.warnings.push_back(L"giving the updater the icon " + Wide(icon) +
                                L": it has no image of the program icon's size (" + sizes +
                                L"); the updater keeps the tool's icon");
  }

  PartialOutput partial;
  failure = partial.Create(output);
  if (failure.Failed()) return Failed(failure, result);
  for (std::size_t done = 0; done < image->size();) {
    const ssize_t written = ::write(partial.Descriptor(), image->data() + done, image->size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Failed(StepFailure(L"writing " + Wide(partial.Path()), written < 0 ? errno : EIO), result);
    done += std::size_t(written);
  }
  // The whole updater must stay below the size the tool's split accepts, or it never unpacks.
  PackOptions packing = options;
  packing.largestArchive = std::min(options.largestArchive, kLargestUpdater - image->size());
  image.reset();
  failure = PackFolderIntoDescriptor(partial.Descriptor(), data, packing);
  if (failure.Failed()) return Failed(failure, result);
  failure = partial.Commit(output);
  if (failure.Failed()) return Failed(failure, result);
  return result;
}

}  // namespace fw
