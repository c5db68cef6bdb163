// The inventory report of "-report FILE": what the guided run would find and pick, as one JSON
// object for deployment and support tools (its JSON Schema: inventory_report.schema.json beside this file). Pure
// code: the caller builds the inventory and converts wide texts to UTF-8.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_info.h"

namespace fw {

struct InventoryReport {
  int nUpdateMode = 0;              // the model list's [attribute] UpdateMode
  std::vector<DEVICEINFO> devices;  // the inventory, in its order
};

// The report as UTF-8 JSON, ending with a line feed. Its "tool" is the tool's version
// (base/product_version.h), the one its version resource carries. The package's models are the inventory's
// model-list entries; an empty text (no drive, no version) is null.
std::string FormatInventoryReport(const InventoryReport& report);

}  // namespace fw
