// fw-pack [--allow-incomplete] FW.exe Data out.exe: builds a shipped updater on a Linux build
// server, byte for byte what FW.exe -zip writes for the same inputs (and the same
// SOURCE_DATE_EPOCH). Exit code 0 when out.exe was written, 1 otherwise, with one line on
// standard error naming the step, the file and the system error. --help and --version print on
// standard output and end with 0.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/product_version.h"
#include "fwpack/posix_builder.h"
#include "archive/entry_time.h"
#include "archive/pack_threads.h"
#include "text/utf_text.h"

namespace {

constexpr char kUsage[] =
    "usage: fw-pack [--allow-incomplete] FW.exe Data out.exe\n"
    "       fw-pack --help | --version\n"
    "\n"
    "Builds the updater out.exe from the tool's program FW.exe and the package folder Data,\n"
    "the same bytes as FW.exe -zip Data out.exe. The updater takes the icon\n"
    "Data/FW/<name of out.exe's folder>/exe.ico when that file is there.\n"
    "\n"
    "  --allow-incomplete  pack a Data folder without the model list Additional.ini or the\n"
    "                      catalogue info.ini (refused otherwise)\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Environment: SOURCE_DATE_EPOCH gives every entry that time (reproducible builds);\n"
    "FW_PACK_THREADS caps the packing threads (the bytes are the same for every count).\n"
    "Exit code 0 when out.exe was written, 1 otherwise, with the cause on standard error.\n";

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

int Misused(const std::string& why) {
  std::fprintf(stderr, "fw-pack: %s\n%s", why.c_str(), kUsage);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  bool allowIncomplete = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      paths.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (argument == "--version") {
      std::printf("fw-pack %s\n", FW_PRODUCT_VERSION_TEXT);
      return 0;
    } else if (argument == "--allow-incomplete") {
      allowIncomplete = true;
    } else {
      return Misused("unknown option " + argument);
    }
  }
  if (paths.size() != 3) return Misused("three paths are needed: FW.exe, Data and out.exe");
  const fw::PosixBuildResult result =
      fw::BuildUpdater(paths[0], paths[1], paths[2], OptionsFromEnvironment(), allowIncomplete);
  for (const std::wstring& warning : result.warnings) Say(warning);
  if (!result.failure.Failed()) return 0;
  // A step whose words are the whole cause carries no system error.
  if (result.failure.systemError == 0)
    Say(result.failure.strStep);
  else
    std::fprintf(stderr, "fw-pack: %s: %s\n", fw::Utf8FromWide(result.failure.strStep).c_str(),
                 std::strerror(int(result.failure.systemError)));
  return 1;
}
