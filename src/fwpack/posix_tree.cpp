#include "fwpack/posix_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "text/utf_text.h"

namespace fw {
namespace {

std::wstring Wide(const std::string& path) { return WideFromUtf8(path); }

// A descriptor closed when its owner goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

std::optional<EntryClock> LocalClock(const struct timespec& time) {
  struct tm local {};
  const time_t seconds = time.tv_sec;
  if (!::localtime_r(&seconds, &local)) return std::nullopt;
  EntryClock clock;
  clock.year = local.tm_year + 1900;
  clock.month = local.tm_mon + 1;
  clock.day = local.tm_mday;
  clock.hour = local.tm_hour;
  clock.minute = local.tm_min;
  clock.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return clock;
}

class PosixFile : public PackFile {
 public:
  PosixFile(int fd, std::string path) : m_fd(fd), m_strPath(std::move(path)) {}
  StepFailure Read(std::uint8_t* buffer, std::size_t size, std::size_t& read) override {
    for (;;) {
      const ssize_t got = ::read(m_fd.Get(), buffer, size);
      if (got >= 0) {
        read = std::size_t(got);
        return {};
      }
      if (errno != EINTR) return StepFailure(L"reading " + Wide(m_strPath), std::uint32_t(errno));
    }
  }

 private:
  Descriptor m_fd;
  std::string m_strPath;
};

class PosixTree : public PackSource {
 public:
  explicit PosixTree(std::string root) : m_strRoot(std::move(root)) {}

  StepFailure ListFolder(const std::string& relative, std::vector<TreeItem>& items) override {
    const std::string folder = FullPath(relative);
    // A folder below the packed one is opened as itself: one made a link after its listing
    // fails here instead of being followed. The packed folder is taken as its path names it.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (relative.empty() ? 0 : O_NOFOLLOW);
    const int fd = ::open(folder.c_str(), flags);
    if (fd < 0) {
      if (errno == ELOOP) return LinkRefused(folder);
      return StepFailure(L"listing " + Wide(folder), std::uint32_t(errno));
    }
    std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(fd));
    if (!directory) {
      const int error = errno;
      ::close(fd);
      return StepFailure(L"listing " + Wide(folder), std::uint32_t(error));
    }
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(directory.get());
      if (!entry) {
        if (errno != 0) return StepFailure(L"listing " + Wide(folder), std::uint32_t(errno));
        return {};
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Each entry as itself: a link is refused, never followed, as FW.exe refuses a link or
      // junction.
      struct stat about {};
      const std::string path = folder + '/' + name;
      if (::lstat(path.c_str(), &about) != 0) return StepFailure(L"reading " + Wide(path), std::uint32_t(errno));
      if (S_ISLNK(about.st_mode)) return LinkRefused(path);
      items.push_back({name, S_ISDIR(about.st_mode)});
    }
  }

  StepFailure FolderClock(const std::string& relative, EntryClock& clock) override {
    const std::string folder = FullPath(relative);
    struct stat about {};
    if (::stat(folder.c_str(), &about) != 0)
      return StepFailure(L"reading the time of " + Wide(folder), std::uint32_t(errno));
    clock = LocalClock(about.st_mtim).value_or(EntryClock{});
    return {};
  }

  StepFailure OpenFile(const std::string& relative, std::unique_ptr<PackFile>& file, EntryClock& clock,
                       std::uint64_t& size) override {
    const std::string path = FullPath(relative);
    // Non-blocking, so that a pipe or device in the tree is refused instead of waited on; a
    // regular file reads as usual.
    // Never following a link: a file made one after the listing fails with ELOOP.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) return LinkRefused(path);
    if (fd < 0) return StepFailure(L"opening " + Wide(path), std::uint32_t(errno));
    auto opened = std::make_unique<PosixFile>(fd, path);
    struct stat about {};
    if (::fstat(fd, &about) != 0) return StepFailure(L"opening " + Wide(path), std::uint32_t(errno));
    if (!S_ISREG(about.st_mode)) return StepFailure(L"opening " + Wide(path), EINVAL);
    clock = LocalClock(about.st_mtim).value_or(EntryClock{});
    size = std::uint64_t(about.st_size);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    file = std::move(opened);
    return {};
  }

  std::wstring DisplayPath(const std::string& relative) const override { return Wide(FullPath(relative)); }

  PackErrors Errors() const override {
    PackErrors errors;
    errors.outOfMemory = ENOMEM;
    errors.tooLarge = EFBIG;
    errors.writeFault = EIO;
    errors.badName = EILSEQ;
    return errors;
  }

 private:
  // What a link leads to may lie anywhere: it is never packed.
  static StepFailure LinkRefused(const std::string& path) {
    return StepFailure(
        L"refusing to pack " + Wide(path) + L": it is a symbolic link, and no link is taken into a package", ELOOP);
  }

  std::string FullPath(const std::string& relative) const {
    return relative.empty() ? m_strRoot : m_strRoot + '/' + relative;
  }

  std::string m_strRoot;
};

class DescriptorTarget : public ArchiveTarget {
 public:
  DescriptorTarget(int fd, off_t start) : m_fd(fd), m_nStart(start) {}

  std::uint32_t Write(const void* bytes, std::size_t size) override {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
      const ssize_t written = ::write(m_fd, next, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        return std::uint32_t(errno);
      }
      if (written == 0) return EIO;
      next += written;
      size -= std::size_t(written);
    }
    return 0;
  }
  std::uint32_t Read(void* bytes, std::size_t size, std::size_t& read) override {
    const ssize_t got = ::read(m_fd, bytes, size);
    if (got < 0) return std::uint32_t(errno);
    read = std::size_t(got);
    return 0;
  }
  std::uint32_t Tell(std::uint64_t& offset) override {
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0) return std::uint32_t(errno);
    offset = std::uint64_t(position - m_nStart);
    return 0;
  }
  std::uint32_t Seek(std::int64_t offset, Origin origin) override {
    const off_t to = origin == Origin::kStart ? m_nStart + off_t(offset) : off_t(offset);
    const int whence = origin == Origin::kStart ? SEEK_SET : origin == Origin::kCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(m_fd, to, whence) < 0 ? std::uint32_t(errno) : 0;
  }

 private:
  int m_fd;
  off_t m_nStart;
};

}  // namespace

std::string RootNameOf(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

StepFailure PackFolderIntoDescriptor(int target, const std::string& folder, const PackOptions& options) {
  struct stat about {};
  if (::stat(folder.c_str(), &about) != 0) return StepFailure(L"finding " + Wide(folder), std::uint32_t(errno));
  if (!S_ISDIR(about.st_mode)) return StepFailure(L"finding " + Wide(folder), ENOTDIR);
  const off_t start = ::lseek(target, 0, SEEK_CUR);
  if (start < 0) return StepFailure(L"starting the archive", std::uint32_t(errno));
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  PosixTree tree(root);
  DescriptorTarget archive(target, start);
  return PackTree(archive, tree, RootNameOf(folder), options);
}

}  // namespace fw
