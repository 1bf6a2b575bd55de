/*
 * Runs the scripted side of a session as the host the machine calls. The constructor turns script
 * lines, snapshots, the recording start, the stop time and the headless limit into items. An item
 * counted from the start gets its due time at once; a scene-relative item gets it from
 * SceneStarted when that scene first starts. next_ caches the earliest pending time, so NextWakeup
 * can offer it alongside the display's own, and Wakeup carries out every due item. Finish is
 * called after the program ends and settles the recording, the exit snapshots, the saved keys and
 * the exit code.
 */
#include "app/director.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "app/record/snapshot.h"
#include "core/machine.h"

namespace spindrel::app {

namespace {

RecorderSettings RecordingSettings(const Options& options) {
  RecorderSettings settings;
  // Announcements go only to a terminal, and the progress line appears only in a headless run that
  // has one.
  settings.announce = ::isatty(STDERR_FILENO) == 1;
  settings.progress = options.headless && settings.announce;
  settings.frame = picture::FrameSize{options.recordWidth, options.recordHeight, options.aspect == "square"};
  std::string ignored;
  if (!options.recordFps.empty()) ParseVideoRate(options.recordFps, settings.videoRate, ignored);
  if (!options.recordQuality.empty()) {
    // Any quality other than "lossless" gives kVisual, and any look other than "crt" or "crt-mask"
    // gives kSharp.
    settings.videoQuality = options.recordQuality == "lossless" ? VideoQuality::kLossless : VideoQuality::kVisual;
  }
  settings.frame.look = options.look == "crt"        ? picture::Look::kCrt
                        : options.look == "crt-mask" ? picture::Look::kCrtMask
                                                     : picture::Look::kSharp;
  return settings;
}

struct Answer {
  std::string_view scene;
  KeyStroke key;
};

constexpr Answer kAnswers[] = {
    {"signature", {' ', 57}}, {"title", {' ', 57}}, {"orbit1", {' ', 57}}, {"orbit2", {' ', 57}},
    {"plasma", {' ', 57}},    {"intro", {13, 28}},  {"toy", {27, 1}},
};

}  // namespace

const KeyStroke* AnswerFor(std::string_view scene) {
  for (const Answer& a : kAnswers) {
    if (a.scene == scene) return &a.key;
  }
  return nullptr;
}

Director::Director(HostPort& display, const Options& options, std::FILE* traceOut)
    : display_(display), options_(options), traceOut_(traceOut), recorder_(RecordingSettings(options)) {
  for (std::size_t i = 0; i < options.script.size(); ++i) Add(Kind::kKeys, options.script[i].when, i);
  for (std::size_t i = 0; i < options.snapshots.size(); ++i) {
    if (options.snapshots[i].when.kind != When::Kind::kExit) Add(Kind::kSnapshot, options.snapshots[i].when, i);
  }
  // Starting at the first scene passes over nothing, so only a later scene turns passing over on.
  passingOver_ = !options.startAt.empty() && options.startAt != kSceneNames[0];
  if (!options.record.empty()) {
    When from;
    // Without --record-from, the recording starts when the --start-at scene starts. With no
    // --start-at either, it starts at the default When, absolute time 0.
    if (!options.startAt.empty()) {
      from.kind = When::Kind::kScene;
      from.scene = options.startAt;
      from.text = options.startAt;
    }
    Add(Kind::kRecord, options.recordFrom.value_or(from), 0);
  }
  if (options.until) Add(Kind::kUntil, *options.until, 0);
  // Nothing runs headless without end: a stop time that is a scene's may
  // never come (the scene waits for a key nobody gives), so only a time
  // counted from the start, which always comes, replaces the hour.
  if (options.headless && !(options.until && options.until->kind == When::Kind::kAbsolute)) {
    When limit;
    limit.offset = kHeadlessLimit;
    Add(Kind::kLimit, limit, 0);
  }
  Recompute();
  if (!options.frameHashes.empty()) {
    std::string error;
    if (!frameHashes_.Open(options.frameHashes, error)) {
      std::fprintf(stderr, "spindrel: cannot write frame hashes \"%s\": %s\n", options.frameHashes.c_str(),
                   error.c_str());
      snapshotFailed_ = true;
    }
  }
}

void Director::Add(Kind kind, const When& when, std::size_t index) {
  Item item{kind, when, kNever, index, false};
  // A scene-relative item keeps kNever until SceneStarted fills in its time, so Recompute ignores
  // it until then.
  if (when.kind == When::Kind::kAbsolute) item.at = when.offset;
  items_.push_back(item);
}

void Director::Recompute() {
  next_ = kNever;
  for (const Item& item : items_) {
    // next_ stays kNever once every item is done or still waits for its scene.
    if (!item.done) next_ = std::min(next_, item.at);
  }
}

bool Director::SaveKeys(const std::string& path, std::uint32_t seed, const std::string& notes, std::string& error) {
  return savedKeys_.Open(path, seed, options_.speedName, notes, error);
}

// While Wakeup types scripted keys, keyTime_ holds their due time, so the saved keys carry the
// scripted time instead of Pc().EventTime().
void Director::KeyEntered(KeyStroke key) { savedKeys_.Key(keyTime_ != kNever ? keyTime_ : Pc().EventTime(), key); }

void Director::BreakEntered() { savedKeys_.Break(keyTime_ != kNever ? keyTime_ : Pc().EventTime()); }

void Director::KeyboardIdle(Machine& machine) {
  // Keys are supplied only while passing over; a scene with no entry in kAnswers is left waiting.
  if (!passingOver_) return;
  if (const KeyStroke* answer = AnswerFor(machine.currentScene())) machine.keyboard().Press(*answer);
}

void Director::Refresh(Machine& machine, Nanos now) {
  // Frame hashes are logged even for scenes passed over, because this call comes before the early
  // return.
  frameHashes_.Refresh(machine);
  if (passingOver_) return;  // not shown, not paced, not recorded
  recorder_.AddFrame(machine, now);
  display_.Refresh(machine, now);
}

Nanos Director::NextWakeup() const { return std::min(next_, display_.NextWakeup()); }

void Director::Wakeup(Machine& machine, Nanos now) {
  if (display_.NextWakeup() <= now) display_.Wakeup(machine, now);
  // Due items in time order, ties in the order they were given.
  for (;;) {
    Item* due = nullptr;
    for (Item& item : items_) {
      // The strict < keeps the earliest-added item among equal times. Each pass marks one item
      // done and scans again, so n due items cost n passes.
      if (!item.done && item.at <= now && (due == nullptr || item.at < due->at)) due = &item;
    }
    if (due == nullptr) break;
    due->done = true;
    Recompute();
    switch (due->kind) {
      case Kind::kKeys: {
        const ScriptLine& line = options_.script[due->index];
        // A stop line ends the program even while passing over, because this check comes before
        // the passing-over break.
        if (line.stop) {
          stoppedAt_ = due->at;
          machine.EndProgram(0);
        }
        if (passingOver_) break;  // keys for the scenes passed over are left out
        keyTime_ = due->at;
        for (const ScriptKey& k : line.keys) {
          if (k.isBreak) {
            machine.keyboard().Break();
          } else {
            machine.keyboard().Press(k.key);  // dropped while 15 keys wait
          }
        }
        keyTime_ = kNever;
        break;
      }
      case Kind::kSnapshot: Snapshot(machine, options_.snapshots[due->index]); break;
      case Kind::kRecord: recorder_.Start(options_.record, machine, due->at); break;
      case Kind::kUntil: stoppedAt_ = due->at; machine.EndProgram(0);
      // The headless limit explains on stderr why the run stopped, naming the --until or until=
      // text when a stop time was set. It then ends the program with kHeadlessLimitExitCode.
      case Kind::kLimit:
        if (options_.until) {
          std::fprintf(stderr,
                       "spindrel: stopped after one hour of virtual time before %s%s (the demo was waiting; give "
                       "keys with %s; a stop time counted from the start, e.g. 7200s, may pass the hour)\n",
                       options_.page ? "until=" : "--until ", options_.until->text.c_str(),
                       options_.page ? "keys=" : "--keys or --key");
        } else {
          std::fprintf(stderr, "spindrel: stopped after one hour of virtual time (the demo was waiting; %s)\n",
                       options_.page ? "give keys with keys=, or a stop time with until="
                                     : "give keys with --keys or --key, or a stop time with --until");
        }
        machine.EndProgram(kHeadlessLimitExitCode);
    }
  }
}

void Director::SceneStarted(Machine& machine, std::string_view name, Nanos now) {
  Trace(now, "scene " + std::string(name));
  // passingOver_ is cleared before the display call below, so the --start-at scene itself reaches
  // the display.
  if (passingOver_ && name == options_.startAt) passingOver_ = false;
  frameHashes_.SceneStarted(name, now);
  bool changed = false;
  for (Item& item : items_) {
    // Only items still at kNever are set, so a scene that starts again leaves its times alone. For
    // example, with orbit1+1.5s and orbit1 first starting at 20s, the item falls due at 21.5s.
    if (item.at == kNever && item.when.kind == When::Kind::kScene && item.when.scene == name) {
      item.at = now + item.when.offset;
      changed = true;
    }
  }
  if (changed) Recompute();
  if (!passingOver_) display_.SceneStarted(machine, name, now);
}

void Director::Snapshot(Machine& machine, const SnapshotRequest& request) {
  std::string error;
  if (!WriteSnapshot(machine, request.path, error)) {
    std::fprintf(stderr, "spindrel: cannot write snapshot \"%s\": %s\n", request.path.c_str(), error.c_str());
    // The failure is remembered so that Finish turns an exit code of 0 into 1.
    snapshotFailed_ = true;
  }
}

void Director::Trace(Nanos now, const std::string& what) {
  if (traceOut_ == nullptr) return;
  // The recorder's progress line is cleared first so the trace line does not land inside it. Each
  // line is flushed at once.
  recorder_.ClearProgress();
  std::fprintf(traceOut_, "trace %s %s\n", FormatSeconds(now).c_str(), what.c_str());
  std::fflush(traceOut_);
}

int Director::Finish(Machine& machine, int code) {
  if (recorder_.active()) {
    // The recording ends at the stop time when one ended the run, and otherwise at the machine's
    // current time.
    recorder_.Stop(stoppedAt_ != kNever ? stoppedAt_ : machine.Now());
  }
  for (const SnapshotRequest& s : options_.snapshots) {
    if (s.when.kind == When::Kind::kExit) Snapshot(machine, s);
  }
  for (const Item& item : items_) {
    if (item.kind == Kind::kSnapshot && !item.done) {
      std::fprintf(stderr, "spindrel: snapshot \"%s\" not taken: the run ended before %s\n",
                   options_.snapshots[item.index].path.c_str(), item.when.text.c_str());
    }
    if (item.kind == Kind::kRecord && !item.done) {
      std::fprintf(stderr, "spindrel: recording \"%s\" not made: the run ended before %s\n", options_.record.c_str(),
                   item.when.text.c_str());
    }
  }
  if (savedKeys_.open()) {
    // A code above 128 names a signal: SIGINT, number 2, gives 130. Any other code from a run
    // ended from outside is taken as a closed window.
    if (machine.endedFromOutside()) {
      const std::string why = code == 128 + SIGINT    ? "SIGINT"
                              : code == 128 + SIGTERM ? "SIGTERM"
                              : code == 128 + SIGHUP  ? "SIGHUP"
                              : code == 128 + SIGPIPE ? "SIGPIPE"
                                                      : "the window was closed";
      savedKeys_.End(machine.outsideEndTime(), true, why + " (exit " + std::to_string(code) + ")");
    } else if (stoppedAt_ != kNever) {
      savedKeys_.End(stoppedAt_, true, "the stop time");
    } else {
      savedKeys_.End(machine.Now(), false, "exit " + std::to_string(code));
    }
  }
  Trace(machine.Now(), "exit " + std::to_string(code));
  if (frameHashes_.active() && !frameHashes_.Finish(code)) {
    std::fprintf(stderr, "spindrel: cannot write frame hashes \"%s\"\n", options_.frameHashes.c_str());
    snapshotFailed_ = true;
  }
  // Only a clean 0 is raised to 1, by a failed snapshot, recording, frame-hash log or saved-keys
  // file. Other codes pass through unchanged.
  return (code == 0 && (snapshotFailed_ || recorder_.failed() || !savedKeys_.ok())) ? 1 : code;
}

}  // namespace spindrel::app
