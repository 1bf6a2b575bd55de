// Recordings and snapshots where the program has no files to write them to
// and no zlib (the browser build): the page never asks for them, and a
// request that came anyway fails with a message.
#include <cstdio>

#include "app/record/recorder.h"
#include "app/record/snapshot.h"

namespace spindrel::app {

Recorder::Recorder(RecorderSettings settings) : settings_(std::move(settings)) {}

Recorder::~Recorder() = default;

bool Recorder::Start(const std::string& path, const Machine& /*machine*/, Nanos /*now*/) {
  Fail("cannot record to \"" + path + "\" here");
  return false;
}

void Recorder::AddFrame(const Machine& /*machine*/, Nanos /*now*/) {}

bool Recorder::Stop(Nanos /*end*/) { return !failed_; }

void Recorder::ClearProgress() {}

void Recorder::Fail(const std::string& why) {
  std::fprintf(settings_.log, "spindrel: %s\n", why.c_str());
  failed_ = true;
}

bool WriteSnapshot(const Machine& /*machine*/, const std::string& /*path*/, std::string& error) {
  error = "snapshots are not written here";
  return false;
}

}  // namespace spindrel::app
