// The guided update of the "-quorvel" mode.
#pragma once

namespace fw {

class CKX_FWApp;

void RunGuidedUpdate(CKX_FWApp& app);

}  // namespace fw
