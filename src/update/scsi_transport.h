// What the image transfer needs from the scanner: one vendor query and one vendor command, each
// a single pass-through request. Both return 0 on success or the system error code, or
// kFailedWithoutSystemError (base/step_failure.h) for a request that failed naming none.
#pragma once
#include <cstdint>

#include "update/pass_through_block.h"

namespace fw {

class ScsiTransport {
 public:
  virtual ~ScsiTransport() = default;
  // Reads the 16-byte reply of query `queryCode` into `reply`.
  virtual std::uint32_t Query(std::uint8_t queryCode, QueryReply& reply) = 0;
  // Sends command `commandCode` with `length` payload bytes.
  virtual std::uint32_t Command(std::uint8_t commandCode, const std::uint8_t* payload, std::uint32_t length) = 0;
};

}  // namespace fw
