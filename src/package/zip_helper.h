// The program's layer over the ZIP library: how a folder tree becomes an archive (entry names,
// order, folder entries) and how an archive is unpacked below a folder.
#pragma once
#include <string>

#include <unzip.h>
#include <zip.h>

namespace fw {

// The working state of one packing or unpacking; lives for one call of ZipFolder or UnzipArchive.
class CZipHelper {
 public:
  CZipHelper() = default;
  ~CZipHelper();
  CZipHelper(const CZipHelper&) = delete;
  CZipHelper& operator=(const CZipHelper&) = delete;

  // Packs everything below `folder` into a new archive at `archivePath`, entry names rooted at
  // the folder's own name. True when the archive file exists afterwards. When an entry cannot
  // be added (a file that cannot be read, a failed write) or the archive cannot be closed, the
  // partial archive is deleted and the result is false.
  bool Pack(const std::wstring& folder, const std::wstring& archivePath);
  // Unpacks every entry below `destination`. An entry whose name would lead outside it, or to
  // a device, or whose way runs through a junction or symbolic link already in the destination,
  // is refused: nothing of it is written, the other entries are still unpacked, and the result
  // is false. False as well when an entry cannot be written (the entries unpacked
  // so far stay).
  bool Unpack(const std::wstring& archivePath, const std::wstring& destination);

  // Adds the folder's entries depth first: each subfolder's entry right before its content.
  void AddFolderContents(const std::wstring& folder);
  // The entry name of a path below the packed folder, still with backslashes.
  std::wstring GetEntryName(const std::wstring& fullPath) const;

 private:
  bool AddFolderEntry(const std::wstring& fullPath);
  bool AddFileEntry(const std::wstring& fullPath);
  bool UnpackCurrentEntry(const std::wstring& destination, bool& refused);
  void CloseArchive();

  zipFile m_hZip = nullptr;      // the archive being written
  unzFile m_hUnzip = nullptr;    // the archive being read
  int m_nLastResult = UNZ_OK;    // the last library result while unpacking
  unz_file_info64 m_entry{};     // sizes, flags and times of the entry being unpacked
  ZPOS64_T m_nEntryCount = 0;    // number of entries of the archive being read
  std::wstring m_strRootPath;    // the packed folder without a trailing backslash
  std::wstring m_strRootName;    // its last component
  bool m_bPackFailed = false;    // an entry of the archive being written could not be added
};

// Packs `folder` into `archivePath`; true when the archive file exists afterwards. A packing
// that failed part way leaves no archive behind.
bool ZipFolder(const std::wstring& folder, const std::wstring& archivePath);
// Unpacks `archivePath` below `destination`; true when the destination folder exists
// afterwards (whatever the unpacking itself reported).
bool UnzipArchive(const std::wstring& archivePath, const std::wstring& destination);

}  // namespace fw
