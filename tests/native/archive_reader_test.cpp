// The archive reading of the unpacking: where the end records are (comments of any length,
// ZIP64, offsets counted from the file's start), which entries refuse the whole archive, and the
// CRC-32 and size checks of every entry's data.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "archive/archive_end.h"
#include "archive/archive_reader.h"
#include "archive/entry_check.h"
#include "zip_bytes.h"

namespace {

using fw::test::MakeZip;
using fw::test::ZipEntryLayout;
using fw::test::ZipLayout;

struct Window {
  std::string file;
  std::size_t start = 0;  // where the archive's window begins in the file
  fw::BufferBytes Bytes() const {
    return fw::BufferBytes(reinterpret_cast<const std::uint8_t*>(file.data()) + start, file.size() - start);
  }
};

// Records what it is handed, entry by entry.
class RecordingSink : public fw::EntrySink {
 public:
  fw::StepFailure Begin(const fw::ArchiveEntry& entry, bool& take) override {
    begun.push_back(entry.rawName);
    take = entry.rawName.empty() || entry.rawName.back() != '/';
    if (take) current = &files[entry.rawName];
    return {};
  }
  fw::StepFailure Write(const std::uint8_t* data, std::size_t size) override {
    current->append(reinterpret_cast<const char*>(data), size);
    if (failWrites) return fw::StepFailure(L"writing", 112);
    return {};
  }
  fw::StepFailure End() override {
    ++ended;
    return {};
  }
  std::vector<std::string> begun;
  std::map<std::string, std::string> files;
  std::string* current = nullptr;
  int ended = 0;
  bool failWrites = false;
};

std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = char("firmware"[i % 8] + (i / 4096) % 3);
  return text;
}

const std::vector<ZipEntryLayout> kPackage = {{"Data/", ""},
                                            {"Data/info.ini", "[IDS]\r\nIDS35=Language\r\n"},
                                            {"Data/FW/image.bin", Pattern(200000)},
                                            {"Data/stored.txt", "as it is", 0}};

void ExpectPackageRead(const Window& window, const char* what) {
  SCOPED_TRACE(what);
  fw::BufferBytes bytes = window.Bytes();
  RecordingSink sink;
  const fw::ArchiveReading reading = fw::ReadArchive(bytes, window.start, sink);
  EXPECT_FALSE(reading.Failed()) << reading.entryName << " " << reading.reason;
  EXPECT_EQ(sink.begun, (std::vector<std::string>{"Data/", "Data/info.ini", "Data/FW/image.bin", "Data/stored.txt"}));
  ASSERT_EQ(sink.files.size(), 3u);
  EXPECT_EQ(sink.files["Data/FW/image.bin"], kPackage[2].data);
  EXPECT_EQ(sink.files["Data/stored.txt"], "as it is");
  EXPECT_EQ(sink.ended, 3);
}

TEST(ArchiveEnd, TheEndRecordIsFoundBehindCommentsOfEveryLength) {
  for (std::size_t length : {0u, 1u, 1024u, 65513u, 65514u, 65534u, 65535u}) {
    ZipLayout layout{kPackage};
    layout.comment = std::string(length, 'c');
    // A comment may hold the signature itself; only the record its length leads to counts.
    if (length > 100) layout.comment.replace(length / 2, 4, "PK\x05\x06");
    const Window window{MakeZip(layout)};
    fw::BufferBytes bytes = window.Bytes();
    const fw::ArchiveEndSearch search = fw::FindArchiveEnd(bytes, 0);
    ASSERT_TRUE(search.end) << length << ": " << search.reason;
    EXPECT_EQ(search.end->commentLength, length);
    EXPECT_EQ(search.end->endRecord, window.file.size() - 22 - length);
    EXPECT_EQ(search.end->origin, 0);
    ExpectPackageRead(window, ("comment of " + std::to_string(length)).c_str());
  }
}

TEST(ArchiveEnd, ArchivesWithoutAnEndRecordThatFitsAreRefused) {
  const std::string whole = MakeZip({kPackage, "note"});
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"a byte after the comment", whole + "x"},
      {"zero bytes after the comment, more than signing pads", whole + std::string(8, '\0')},
      {"comment cut short", whole.substr(0, whole.size() - 1)},
      {"no record", whole.substr(0, whole.size() - 30)},
      {"no archive", std::string(70000, 'P')},
  };
  for (const Case& c : cases) {
    fw::BufferBytes bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    const fw::ArchiveEndSearch search = fw::FindArchiveEnd(bytes, 0);
    EXPECT_FALSE(search.end) << c.name;
    RecordingSink sink;
    const fw::ArchiveReading reading = fw::ReadArchive(bytes, 0, sink);
    EXPECT_TRUE(reading.Failed()) << c.name;
    EXPECT_TRUE(sink.begun.empty()) << c.name;
  }
}

// A signed updater: signing pads the file with up to seven zero bytes before the certificate,
// which the window of the archive then ends with.
TEST(ArchiveEnd, UpToSevenZeroBytesOfSigningPaddingMayFollowTheComment) {
  for (std::size_t padding : {1u, 3u, 7u}) {
    const Window window{MakeZip({kPackage, "note"}) + std::string(padding, '\0')};
    fw::BufferBytes bytes = window.Bytes();
    const fw::ArchiveEndSearch search = fw::FindArchiveEnd(bytes, 0);
    ASSERT_TRUE(search.end) << padding << ": " << search.reason;
    EXPECT_EQ(search.end->endRecord, window.file.size() - 22 - 4 - padding);
    ExpectPackageRead(window, ("padding of " + std::to_string(padding)).c_str());
  }
}

// Behind a program image of 70,000 bytes: offsets counted from the archive's start (a package
// appended as it is) or from the file's start (adjusted by `zip -A`), with and without ZIP64.
TEST(ArchiveEnd, OffsetsCountFromTheArchiveOrFromTheFileItLiesIn) {
  const std::string image(70000, 'M');
  for (bool zip64 : {false, true}) {
    for (bool adjusted : {false, true}) {
      ZipLayout layout{kPackage, "comment"};
      layout.zip64 = zip64;
      layout.offsetBias = adjusted ? image.size() : 0;
      const Window window{image + MakeZip(layout), image.size()};
      fw::BufferBytes bytes = window.Bytes();
      const auto search = fw::FindArchiveEnd(bytes, image.size());
      const std::string what = std::string(zip64 ? "zip64 " : "") + (adjusted ? "adjusted" : "appended");
      ASSERT_TRUE(search.end) << what << ": " << search.reason;
      EXPECT_EQ(search.end->zip64, zip64) << what;
      EXPECT_EQ(search.end->origin, adjusted ? -std::int64_t(image.size()) : 0) << what;
      ExpectPackageRead(window, what.c_str());
      // The window taken as the whole file: offsets from the start of the program image.
      const Window whole{window.file, 0};
      fw::BufferBytes wholeBytes = whole.Bytes();
      const auto fromFile = fw::FindArchiveEnd(wholeBytes, 0);
      ASSERT_TRUE(fromFile.end) << what;
      EXPECT_EQ(fromFile.end->origin, adjusted ? 0 : std::int64_t(image.size())) << what;
    }
  }
  // Offsets that would count from before the file's start lead nowhere.
  ZipLayout layout{kPackage};
  layout.offsetBias = image.size() + 1;
  const Window window{image + MakeZip(layout), image.size()};
  fw::BufferBytes bytes = window.Bytes();
  EXPECT_FALSE(fw::FindArchiveEnd(bytes, image.size()).end);
  // Offsets from the file's start, but the window is taken as a file of its own.
  layout.offsetBias = image.size();
  const Window alone{MakeZip(layout)};
  fw::BufferBytes aloneBytes = alone.Bytes();
  EXPECT_FALSE(fw::FindArchiveEnd(aloneBytes, 0).end);
}

TEST(ArchiveEnd, AFirstLocalHeaderOutOfPlaceIsRefused) {
  ZipLayout layout{kPackage};
  std::string bytes = MakeZip(layout);
  bytes[0] = 'X';  // the first local header's signature
  fw::BufferBytes view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto search = fw::FindArchiveEnd(view, 0);
  EXPECT_FALSE(search.end);
  EXPECT_EQ(search.reason, "has no local header where its central directory says");
}

TEST(EntryCheck, OnlyStoredAndDeflatedEntriesWithoutEncryptionOrLinksAreUnpacked) {
  struct Case {
    fw::EntryWay way;
    const char* refusal;  // null: unpacked
  };
  const Case cases[] = {
      {{0, 0, 0}, nullptr},
      {{8, 0x0808, 0100644u << 16}, nullptr},   // data descriptor, UTF-8 name, a Unix file
      {{0, 0, 040755u << 16 | 0x10}, nullptr},  // a Unix folder
      {{12, 0, 0}, "is compressed with method 12 (BZip2), which the tool does not unpack"},
      {{9, 0, 0}, "is compressed with method 9 (Deflate64), which the tool does not unpack"},
      {{14, 2, 0}, "is compressed with method 14 (LZMA), which the tool does not unpack"},
      {{1, 0, 0}, "is compressed with method 1 (Shrink), which the tool does not unpack"},
      {{200, 0, 0}, "is compressed with method 200 (unknown), which the tool does not unpack"},
      {{8, 1, 0}, "is encrypted (flag bit 0), which the tool does not unpack"},
      {{0, 0x41, 0}, "is encrypted (strong encryption, flag bit 6), which the tool does not unpack"},
      {{99, 1, 0}, "is encrypted (flag bit 0), which the tool does not unpack"},
      {{0, 0, 0120777u << 16}, "is a symbolic link, which the tool does not unpack"},
      {{8, 0, 0120755u << 16 | 0x20}, "is a symbolic link, which the tool does not unpack"},
  };
  for (const Case& c : cases) {
    const auto refusal = fw::EntryRefusal(c.way);
    if (c.refusal)
      EXPECT_EQ(refusal.value_or("(unpacked)"), c.refusal) << c.way.method;
    else
      EXPECT_FALSE(refusal) << *refusal;
  }
}

// One entry that cannot be decoded and checked refuses the archive before any entry reaches the
// sink, wherever it lies in the archive.
TEST(ArchiveReader, AnEntryItCannotCheckRefusesTheWholeArchiveBeforeAnythingIsWritten) {
  struct Case {
    std::uint16_t method, flags;
    std::uint32_t attributes;
    const char* reason;
  };
  const Case cases[] = {
      {12, 0, 0, "is compressed with method 12 (BZip2), which the tool does not unpack"},
      {9, 0, 0, "is compressed with method 9 (Deflate64), which the tool does not unpack"},
      {8, 1, 0, "is encrypted (flag bit 0), which the tool does not unpack"},
      {0, 0, 0120777u << 16, "is a symbolic link, which the tool does not unpack"},
  };
  for (const Case& c : cases) {
    std::vector<ZipEntryLayout> entries = kPackage;
    ZipEntryLayout odd{"Data/FW/last.bin", "../../etc/target", c.method, c.flags, c.attributes};
    entries.push_back(odd);
    const Window window{MakeZip({entries})};
    fw::BufferBytes bytes = window.Bytes();
    RecordingSink sink;
    const fw::ArchiveReading reading = fw::ReadArchive(bytes, 0, sink);
    EXPECT_EQ(reading.entryName, "Data/FW/last.bin");
    EXPECT_EQ(reading.reason, c.reason);
    EXPECT_EQ(reading.systemError, 0u);
    EXPECT_TRUE(sink.begun.empty()) << c.reason;
  }
}

TEST(ArchiveReader, DataThatDoesNotMatchItsRecordEndsTheReading) {
  struct Case {
    ZipEntryLayout entry;
    const char* reasonStart;
  };
  const std::string image = Pattern(100000);
  const Case cases[] = {
      {{"Data/image.bin", image, 8, 0, 0, true}, "does not match its CRC-32 ("},
      {{"Data/image.bin", image, 0, 0, 0, true}, "does not match its CRC-32 ("},
      // A data descriptor takes the local header's checks away: the central directory's remain.
      {{"Data/image.bin", image, 8, 0, 0, true, 0, true}, "does not match its CRC-32 ("},
      {{"Data/image.bin", image, 8, 0, 0, false, 7, true}, "holds 100000 bytes, not the 100007"},
      {{"Data/image.bin", image, 0, 0, 0, false, 7, true}, "holds 100000 bytes, not the 100007"},
      {{"Data/image.bin", image, 8, 0, 0, false, -1, true}, "does not match its CRC-32 ("},
  };
  for (const Case& c : cases) {
    const Window window{MakeZip({{{"Data/first.txt", "1"}, c.entry, {"Data/last.txt", "3"}}})};
    fw::BufferBytes bytes = window.Bytes();
    RecordingSink sink;
    const fw::ArchiveReading reading = fw::ReadArchive(bytes, 0, sink);
    EXPECT_EQ(reading.entryName, "Data/image.bin") << c.reasonStart;
    EXPECT_EQ(reading.reason.rfind(c.reasonStart, 0), 0u) << reading.reason;
    EXPECT_EQ(sink.begun, (std::vector<std::string>{"Data/first.txt", "Data/image.bin"}));
    EXPECT_EQ(sink.ended, 2);  // the file it was writing is closed
  }
  // The same entries as recorded unpack whole, a data descriptor or not.
  for (bool descriptor : {false, true}) {
    ZipEntryLayout entry{"Data/image.bin", image};
    entry.dataDescriptor = descriptor;
    const Window window{MakeZip({{entry}})};
    fw::BufferBytes bytes = window.Bytes();
    RecordingSink sink;
    EXPECT_FALSE(fw::ReadArchive(bytes, 0, sink).Failed());
    EXPECT_EQ(sink.files["Data/image.bin"], image);
  }
}

TEST(ArchiveReader, TheSinksFailureEndsTheReadingAndItsFileIsClosed) {
  const Window window{MakeZip({kPackage})};
  fw::BufferBytes bytes = window.Bytes();
  RecordingSink sink;
  sink.failWrites = true;
  const fw::ArchiveReading reading = fw::ReadArchive(bytes, 0, sink);
  EXPECT_EQ(reading.sinkFailure.strStep, L"writing");
  EXPECT_EQ(reading.sinkFailure.systemError, 112u);
  EXPECT_EQ(reading.reason, "");
  EXPECT_EQ(sink.begun.size(), 2u);
  EXPECT_EQ(sink.ended, 1);
}

}  // namespace
