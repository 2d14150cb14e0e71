#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend.h"
#include "screen.h"

namespace glim {

// The program waited for a key and the script had none left: the defined stop of a scripted
// run, at which a test reads the screen.
struct ScriptExhausted {};

// A back end for tests: keys from a script, a virtual clock counted in ticks (pauses take no
// real time and are recorded), tones recorded.
class ScriptedBackend : public Backend {
 public:
  struct Tone {
    int frequency;
    int ticks;
    std::int64_t atTick;
  };

  // Queues each byte of `keys` as one key, available now.
  void pressKeys(const std::string& keys);
  // Queues one key (one byte, or an extended key from keys.h).
  void pressKey(const std::string& key);
  // Queues a key that becomes available at virtual tick `tick`.
  void pressKeyAt(std::int64_t tick, const std::string& key);
  // Queues each byte of `text` as one key that came inside a bracketed paste.
  void pasteText(const std::string& text);

  void present(const Screen& screen) override;
  std::optional<KeyPress> pollKey() override;
  KeyPress waitKey() override;
  // Counted; the program goes on at once.
  void suspend() override;
  void tone(int frequency, int ticks) override;
  void sleepTicks(int ticks) override;
  std::int64_t nowMilliseconds() override;
  void shutdown(const Screen& screen, bool leaveVisible) override;

  // Hooks a test sets to watch the program: run each time a key is handed out (with the count
  // of keys handed out so far), after each screen presented, after each pause.
  std::function<void(int keyNumber)> onKey;
  std::function<void(const Screen&)> onPresent;
  std::function<void(int ticks)> onPause;
  // When set, nowMilliseconds asks it instead of the virtual clock.
  std::function<std::int64_t()> millisecondClock;

  std::int64_t clockTicks() const { return clock_; }
  const std::vector<Tone>& tones() const { return tones_; }
  const std::vector<int>& pauses() const { return pauses_; }
  std::size_t keysLeft() const { return keys_.size(); }
  int suspendCount() const { return suspends_; }
  int presentCount() const { return presents_; }
  bool wasShutDown() const { return shutDown_; }
  bool leftVisible() const { return leftVisible_; }
  // The screen as it was when the program ended.
  const std::optional<Screen>& finalScreen() const { return finalScreen_; }

 private:
  struct Key {
    std::int64_t atTick;
    KeyPress press;
  };
  std::deque<Key> keys_;
  std::int64_t clock_ = 0;
  std::vector<Tone> tones_;
  std::vector<int> pauses_;
  void handedOut();

  int presents_ = 0;
  int suspends_ = 0;
  int keysHandedOut_ = 0;
  bool shutDown_ = false;
  bool leftVisible_ = false;
  std::optional<Screen> finalScreen_;
};

}  // namespace glim
