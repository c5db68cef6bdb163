// fw-pack FW.exe Data out.exe: builds a shipped updater on a Linux build server, byte for byte
// what FW.exe -zip writes for the same inputs (and the same SOURCE_DATE_EPOCH). Exit code 0
// when out.exe was written, 1 otherwise, with one line on standard error naming the step, the
// file and the system error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fwpack/posix_builder.h"
#include "package/entry_time.h"
#include "package/pack_threads.h"
#include "text/utf_text.h"

namespace {

void Say(const std::wstring& line) { std::fprintf(stderr, "fw-pack: %s\n", fw::Utf8FromWide(line).c_str()); }

// FW_PACK_THREADS and SOURCE_DATE_EPOCH, read as FW.exe reads them: a value that names nothing
// is reported and the default kept.
fw::PackOptions OptionsFromEnvironment() {
  fw::PackOptions options;
  const char* threads = std::getenv("FW_PACK_THREADS");
  if (threads && *threads) {
    const std::wstring value(threads, threads + std::strlen(threads));
    if (const std::optional<unsigned> count = fw::ParsePackThreads(value))
      options.threads = *count;
    else
      Say(L"FW_PACK_THREADS names no thread count from 1 to " + std::to_wstring(fw::kMostPackThreads) +
          L"; packing on every core");
  }
  const char* epoch = std::getenv(fw::kSourceDateEpochVariable);
  if (epoch && *epoch) {  // set empty counts as not set, as FW.exe reads it
    if (const std::optional<std::int64_t> seconds = fw::ParseSourceDateEpoch(epoch))
      options.fixedClock = fw::ClockFromEpoch(*seconds);
    else
      Say(L"SOURCE_DATE_EPOCH names no whole number of seconds; the files' own times are used");
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fw-pack FW.exe Data out.exe\n");
    return 1;
  }
  const fw::PosixBuildResult result = fw::BuildUpdater(argv[1], argv[2], argv[3], OptionsFromEnvironment());
  for (const std::wstring& warning : result.warnings) Say(warning);
  if (!result.failure.Failed()) return 0;
  std::fprintf(stderr, "fw-pack: %s: %s\n", fw::Utf8FromWide(result.failure.strStep).c_str(),
               std::strerror(int(result.failure.systemError)));
  return 1;
}
