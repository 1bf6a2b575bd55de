// The headless host: no window and no wall clock. The virtual clock runs as
// fast as the host computer allows, and a run is exactly reproducible.
#pragma once

#include <cstdint>

#include "core/host_port.h"

namespace spindrel {

class HeadlessHost : public HostPort {
 public:
  void Refresh(Machine& /*machine*/, Nanos /*now*/) override { ++frames_; }
  std::uint64_t frames() const { return frames_; }

 private:
  std::uint64_t frames_ = 0;
};

}  // namespace spindrel
