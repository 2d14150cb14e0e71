/*
 * Plays queued keys against a virtual clock and records what the program does. Each key carries
 * the tick at which it comes due: pollKey holds it back until then, waitKey moves the clock
 * forward to it, and sleepTicks advances the clock past it without real waiting.
 */
#include "scripted_backend.h"

namespace glim {

void ScriptedBackend::pressKeys(const std::string& keys) {
  for (char c : keys) pressKey(std::string(1, c));
}

void ScriptedBackend::pressKey(const std::string& key) { keys_.push_back({clock_, key}); }

void ScriptedBackend::pressKeyAt(std::int64_t tick, const std::string& key) {
  keys_.push_back({tick, key});
}

void ScriptedBackend::pasteText(const std::string& text) {
  for (char c : text) keys_.push_back({clock_, KeyPress(std::string(1, c), true)});
}

void ScriptedBackend::present(const Screen& screen) {
  ++presents_;
  if (onPresent) onPresent(screen);
}

void ScriptedBackend::handedOut() {
  ++keysHandedOut_;
  if (onKey) onKey(keysHandedOut_);
}

std::optional<KeyPress> ScriptedBackend::pollKey() {
  // Only the front key is looked at, so one queued behind a later tick waits its turn even when
  // already due.
  if (keys_.empty() || keys_.front().atTick > clock_) return std::nullopt;
  KeyPress key = keys_.front().press;
  keys_.pop_front();
  // The key is off the queue before the hook runs, so onKey may queue further keys.
  handedOut();
  return key;
}

KeyPress ScriptedBackend::waitKey() {
  if (keys_.empty()) throw ScriptExhausted{};
  // The clock never moves back: a key due at tick 5 and taken at tick 9 leaves it at 9.
  if (keys_.front().atTick > clock_) clock_ = keys_.front().atTick;
  KeyPress key = keys_.front().press;
  keys_.pop_front();
  handedOut();
  return key;
}

void ScriptedBackend::suspend() { ++suspends_; }

void ScriptedBackend::tone(int frequency, int ticks) {
  tones_.push_back({frequency, ticks, clock_});
}

void ScriptedBackend::sleepTicks(int ticks) {
  pauses_.push_back(ticks);
  clock_ += ticks;
  if (onPause) onPause(ticks);
}

std::int64_t ScriptedBackend::nowMilliseconds() {
  if (millisecondClock) return millisecondClock();
  return static_cast<std::int64_t>(static_cast<double>(clock_) * 1000.0 / kClockTicksPerSecond);
}

void ScriptedBackend::shutdown(const Screen& screen, bool leaveVisible) {
  shutDown_ = true;
  leftVisible_ = leaveVisible;
  finalScreen_ = screen;
}

}  // namespace glim
