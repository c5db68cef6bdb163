#include "ui/guarded_update.h"

#include <string>

#include "discovery/device_info.h"
#include "win/window_failure.h"

namespace fw {

UpdateResult RunGuardedUpdate(const wchar_t* window, const std::function<UpdateResult()>& update) {
  try {
    return update();
  } catch (const CInvalidArgException&) {
    return kUpdateNotRun;  // no such entry: reported as a failed update
  } catch (...) {
    ReportWindowFailure({std::wstring(window) + L": the update ended on an exception: " + CurrentExceptionText(), 0});
    return kUpdateNotRun;
  }
}

}  // namespace fw
