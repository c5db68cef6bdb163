#include "app/inventory_report_file.h"

#include <windows.h>

#include "app/inventory_report.h"
#include "discovery/device_info.h"
#include "discovery/model_list.h"
#include "discovery/refresh.h"
#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "package/app_folder.h"
#include "output/partial_output.h"
#include "win/file_system.h"

namespace fw {
namespace {

InventoryReport BuildReport() {
  const std::wstring modelList = PackageModelListPath();
  ClearDevices();
  RefreshDevices(modelList);
  InventoryReport report;
  report.nUpdateMode = ReadUpdateMode(modelList);
  report.devices = g_arrDevices.GetAll();
  ClearDevices();
  return report;
}

}  // namespace

StepFailure WriteInventoryReport(const std::wstring& path) {
  if (path.empty()) return StepFailure(L"the report needs a file name", ERROR_INVALID_NAME);
  const std::string json = FormatInventoryReport(BuildReport());
  PartialOutput partial(kJournalSourceInventoryReport);
  if (StepFailure failure = partial.Create(path); failure.Failed()) return failure;
  if (const auto error = fs::WriteFile(partial.File().Get(), json.data(), static_cast<DWORD>(json.size())))
    return StepFailure(L"writing " + partial.Path(), error);
  return partial.Commit(path);
}

int RunInventoryReport(const std::wstring& path) {
  const StepFailure failure = WriteInventoryReport(path);
  if (!failure.Failed()) return 0;
  JournalFailure(kJournalSourceInventoryReport, failure);
  return 1;
}

}  // namespace fw
