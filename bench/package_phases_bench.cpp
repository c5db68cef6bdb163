// Where the time of P1 and P2 goes: the steps of the self-extraction and of the package builder
// timed one by one in one process, so the whole-process figures can be taken apart.
//
//   bench_package_phases extract UPDATER   the program copy written from the opened updater
//                                          ("split"), then its package unpacked from it
//   bench_package_phases build PROGRAM DATA OUTPUT
//                                          the packing alone (PackFolderInto, as the builder
//                                          packs) on every core and on one thread
//                                          (wall and CPU time), then the whole builder
//   bench_package_phases peak PROGRAM DATA OUTPUT
//                                          the whole builder alone, and the process's peak
//                                          working set afterwards: the memory FW.exe -zip
//                                          needs (Wine gives no counters of an ended child)
//
// Prints the milliseconds of each step.
#include <windows.h>

#include <string>

#include "bench_support.h"
#include "selfextract/own_program_file.h"
#include "builder/package_builder.h"
#include "selfextract/program_copy.h"
#include "archive/folder_packer.h"
#include "archive/zip_helper.h"

namespace {

template <typename Step>
double Timed(Step step) {
  const double start = fw_bench::NowMs();
  step();
  return fw_bench::NowMs() - start;
}

// The process's user and kernel time so far.
double CpuMs() {
  const fw_bench::ProcessCounters counters = fw_bench::ReadProcessCounters();
  return counters.userMs + counters.kernelMs;
}

int Extract(const std::wstring& updater) {
  // A fresh folder beside the updater, as each run of the self-extraction makes one.
  const std::wstring folder = updater + L".extracted-" + std::to_wstring(::GetCurrentProcessId());
  if (!::CreateDirectoryW(folder.c_str(), nullptr)) return 1;
  fw::OwnProgramFile own;
  if (fw::OpenOwnProgramFile(updater, own).Failed()) return 1;
  const std::wstring copy = folder + L"\\FW.exe";
  fw_bench::Report report;
  bool copied = false;
  report.Add("split_ms", Timed([&] { copied = !fw::WriteProgramCopy(own.file.Get(), own.layout, copy).Failed(); }));
  if (!copied) return 1;
  bool unpacked = false;
  report.Add("unpack_ms", Timed([&] {
               unpacked =
                   fw::UnzipArchive(own.file.Get(), own.layout.imageSize,
                                    own.layout.lengthWithoutCertificate - own.layout.imageSize, folder, L"FW.exe")
                       .outcome != fw::UnpackOutcome::kFailed;
             }));
  report.Add("folder", folder).Print();
  return unpacked ? 0 : 1;
}

// The builder's packing of `data` alone, into a new file `archive`.
bool Pack(const std::wstring& data, const std::wstring& archive, unsigned threads = 0) {
  const fw::FileHandle file(::CreateFileW(archive.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  fw::PackOptions options;
  options.threads = threads;
  return file && !fw::PackFolderInto(file, data, options).Failed();
}

int Build(const std::wstring& program, const std::wstring& data, const std::wstring& output) {
  const std::wstring archive = output + L".zip";
  bool zipped = false;
  fw_bench::Report report;
  double cpu = CpuMs();
  report.Add("zip_folder_ms", Timed([&] { zipped = Pack(data, archive); }));
  report.Add("zip_folder_cpu_ms", CpuMs() - cpu);
  ::DeleteFileW(archive.c_str());
  bool zippedOnOne = false;
  cpu = CpuMs();
  report.Add("zip_folder_1thread_ms", Timed([&] { zippedOnOne = Pack(data, archive, 1); }));
  report.Add("zip_folder_1thread_cpu_ms", CpuMs() - cpu);
  ::DeleteFileW(archive.c_str());
  report.Add("threads", std::uint64_t(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
  bool built = false;
  report.Add("builder_ms", Timed([&] { built = fw::BuildPackageExecutable(program, data, output).bOutputWritten; }));
  report.Print();
  return zipped && zippedOnOne && built ? 0 : 1;
}

int Peak(const std::wstring& program, const std::wstring& data, const std::wstring& output) {
  bool built = false;
  fw_bench::Report report;
  report.Add("builder_ms", Timed([&] { built = fw::BuildPackageExecutable(program, data, output).bOutputWritten; }));
  report.Add("counters", fw_bench::ReadProcessCounters()).Print();
  return built ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fw_bench::Watchdog watchdog(600000, "package steps");
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"extract" && argc == 3) return Extract(argv[2]);
  if (mode == L"build" && argc == 5) return Build(argv[2], argv[3], argv[4]);
  if (mode == L"peak" && argc == 5) return Peak(argv[2], argv[3], argv[4]);
  return 2;
}
