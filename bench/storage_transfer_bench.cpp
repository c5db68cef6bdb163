// P3: the storage-mode update of one scanner (UpdateThroughStorage: the image read from the
// model folder, then the vendor SCSI transfer) to a simulated scanner that answers every
// request at once, on the real clock. Beside it, in the same process, its peer: the protocol's
// own waits alone (1 ms after each address, 20 ms after each data command, 1 ms after the
// finish), slept through the system's timer as it delivers them.
//
//   bench_storage_transfer --model NAME [--size BYTES] [--runs N]
//
// With --size, a model folder NAME with an image of that many bytes (a fixed pattern) is made
// beside the program for the run and removed afterwards; without, NAME is a model folder of the
// package beside the program. Prints {"ours_ms": [...], "ours_slept_ms": [...] (the part of each
// run spent in the product's sleeps), "device_ms": [...] (the part spent inside the simulated
// scanner), "peer_ms": [...], "chunks", "image_bytes"}.
#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "discovery/device_info.h"
#include "drive_sim.h"
#include "model_folder.h"
#include "storage_scanner.h"
#include "storage_scsi_target.h"
#include "update/image_transfer.h"
#include "update/update_through_storage.h"
#include "win/clock.h"

namespace {

constexpr wchar_t kScannerLetter = L'Q';

// The system's sleep, as the product's own clock does it, with the time the sleeps took added up:
// what of a transfer is waiting and what is work.
class CountingClock final : public fw::Clock {
 public:
  void Sleep(std::uint32_t milliseconds) override {
    const double start = fw_bench::NowMs();
    ::Sleep(milliseconds);
    m_sleptMs += fw_bench::NowMs() - start;
  }
  std::uint64_t NowMilliseconds() override { return ::GetTickCount64(); }
  double TakeSleptMs() { return std::exchange(m_sleptMs, 0.0); }

 private:
  double m_sleptMs = 0;
};

// Stands between the port and the simulated scanner and adds up the time the scanner's side
// takes (decoding and recording every request): the device's time, not the product's.
class TimedTarget final : public fw_sim::ScsiTarget {
 public:
  explicit TimedTarget(fw_sim::ScsiTarget& inner) : m_inner(inner) {
    fw_sim::SimulatedDrives::Instance().SetScsiTarget(this);
  }
  ~TimedTarget() override { fw_sim::SimulatedDrives::Instance().SetScsiTarget(&m_inner); }
  TimedTarget(const TimedTarget&) = delete;
  TimedTarget& operator=(const TimedTarget&) = delete;
  bool PassThroughDirect(wchar_t letter, void* block, DWORD blockSize, DWORD* returned) override {
    const double start = fw_bench::NowMs();
    const bool ok = m_inner.PassThroughDirect(letter, block, blockSize, returned);
    m_ms += fw_bench::NowMs() - start;
    return ok;
  }
  double Ms() const { return m_ms; }

 private:
  fw_sim::ScsiTarget& m_inner;
  double m_ms = 0;
};

struct TransferRun {
  double ms = 0;
  double sleptMs = 0;
  double deviceMs = 0;
  std::size_t chunks = 0;
  bool done = false;
};

TransferRun TransferOnce(const std::wstring& model, CountingClock& clock) {
  fw::ClearDevices();
  fw::DEVICEINFO device;
  device.strModel = model;
  device.strDrive = std::wstring(1, kScannerLetter) + L":";
  device.bStorageMode = 1;
  fw::g_arrDevices.Add(device);

  fw_sim::StorageScanner scanner;  // answers at once: ready, and done at the first status poll
  fw_sim::StorageScsiTarget target(kScannerLetter, scanner);
  TimedTarget timedTarget(target);
  TransferRun run;
  clock.TakeSleptMs();
  const double start = fw_bench::NowMs();
  run.done = fw::UpdateThroughStorage(0) == fw::kUpdateDone;
  run.ms = fw_bench::NowMs() - start;
  run.sleptMs = clock.TakeSleptMs();
  run.deviceMs = timedTarget.Ms();
  run.done = run.done && scanner.Finished();
  run.chunks = scanner.Chunks().size();
  fw::ClearDevices();
  return run;
}

double ProtocolWaits(std::size_t chunks) {
  const double start = fw_bench::NowMs();
  for (std::size_t i = 0; i < chunks; ++i) {
    ::Sleep(fw::kAddressPollMilliseconds);
    ::Sleep(fw::kDataPollMilliseconds);
  }
  ::Sleep(fw::kAddressPollMilliseconds);  // after the finish command
  return fw_bench::NowMs() - start;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fw_bench::Watchdog watchdog(600000, "storage transfer");
  const std::wstring model = fw_bench::Argument(argc, argv, L"--model");
  const int size = fw_bench::IntArgument(argc, argv, L"--size", 0);
  const int runs = fw_bench::IntArgument(argc, argv, L"--runs", 5);
  if (model.empty()) return 2;

  std::unique_ptr<fw::update_test::ModelFolder> madeFolder;
  if (size > 0) {
    madeFolder = std::make_unique<fw::update_test::ModelFolder>(model);
    madeFolder->Add(L"image.bin", fw::update_test::PatternBytes(std::size_t(size), 29));
  }

  fw_sim::SimDrive drive;
  drive.letter = kScannerLetter;
  drive.type = DRIVE_REMOVABLE;
  fw_sim::SimulatedDrives::Instance().Add(drive);

  CountingClock clock;
  fw::ScopedClockOverride useCountingClock(clock);
  std::vector<double> ours, oursSlept, device, peer;
  std::size_t chunks = 0;
  TransferOnce(model, clock);  // warm: the image file in the system's cache
  for (int i = 0; i < runs; ++i) {
    const TransferRun run = TransferOnce(model, clock);
    if (!run.done) return 1;
    chunks = run.chunks;
    ours.push_back(run.ms);
    oursSlept.push_back(run.sleptMs);
    device.push_back(run.deviceMs);
    peer.push_back(ProtocolWaits(chunks));
  }
  fw_bench::Report()
      .Add("ours_ms", ours)
      .Add("ours_slept_ms", oursSlept)
      .Add("device_ms", device)
      .Add("peer_ms", peer)
      .Add("chunks", std::uint64_t(chunks))
      .Add("image_bytes", std::uint64_t(size))
      .Print();
  return 0;
}
