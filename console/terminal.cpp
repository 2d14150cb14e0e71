#include "terminal.h"

#include <curses.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "key_decoder.h"
#include "keys.h"
#include "terminal_description.h"
#include "terminal_drawing.h"
#include "terminal_input.h"
#include "terminal_locale.h"
#include "terminal_modes.h"
#include "terminal_signals.h"
#include "terminal_text.h"

namespace glim {

bool onTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

namespace {

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(const Environment& env);
  ~TerminalBackend() override;

  void present(const Screen& screen) override;
  std::optional<KeyPress> pollKey() override;
  KeyPress waitKey() override;
  void suspend() override;
  void tone(int frequency, int ticks) override;
  void sleepTicks(int ticks) override;
  std::int64_t nowMilliseconds() override { return steadyMilliseconds(); }
  void shutdown(const Screen& screen, bool leaveVisible) override;

 private:
  void pump(int timeoutMs);
  void handleSignals();
  // Leaves curses' screen for the shell's: the normal screen, the cursor, the modes as found.
  void leaveScreen();
  void end(const Screen* visible);

  SCREEN* term_ = nullptr;
  std::string resetBytes_;  // what a fatal signal writes to put the terminal back
  TerminalModes modes_;
  TerminalSignals signals_;
  std::optional<TerminalInput> input_;
  TerminalDrawing drawing_;
  bool down_ = false;
  // Ended while stopped: the terminal is the shell's, and nothing may touch it any more.
  bool shellsTerminal_ = false;
};

TerminalBackend::TerminalBackend(const Environment& env) {
  chooseTerminalLocale(env);
  const std::string term = env.term.value_or("");
  // A fatal signal also turns the paste marks off again.
  resetBytes_ = checkTerminalDescription(term) + std::string(kBracketedPasteOff);
  modes_.save();
  input_.emplace();
  // Our handlers go in before curses starts, so that curses installs none of its own, and the
  // restore is armed before curses first changes the modes: no signal finds the terminal raw.
  signals_.install(input_->wakeFd());
  armTerminalRestore(modes_.saved(), resetBytes_);
  std::fflush(stdout);
  term_ = newterm(term.c_str(), stdout, stdin);
  if (term_ == nullptr) {
    disarmTerminalRestore();
    modes_.restore();
    signals_.remove();
    input_.reset();
    throw std::runtime_error(unusableTerminalText(term));
  }
  set_term(term_);
  raw();
  noecho();
  typeahead(-1);  // never cut an update short because keys are waiting: we read them ourselves
  modes_.enterRaw();
  def_prog_mode();

  drawing_.setColorMode(startColourPairs());
  input_->setDecoder(
      KeyDecoder(KeyDecoder::escapeDelayFrom(env.escDelay ? env.escDelay->c_str() : nullptr),
                 describedKeyStrings()));

  drawing_.querySize();
  erase();
  curs_set(0);
  drawing_.cursorSetTo(0);
  sendTerminalMode(kBracketedPasteOn);
}

TerminalBackend::~TerminalBackend() {
  if (!down_) end(nullptr);
}

void TerminalBackend::handleSignals() {
  input_->drainWakes();
  if (endingSignal() != 0) {
    input_->close();
    return;
  }
  if (repaintSignalled()) {
    clearRepaintSignal();
    modes_.reapplyRaw();  // after a stop and continue the modes may differ
    sendTerminalMode(kBracketedPasteOn);
    drawing_.redrawAll();
  }
}

// One wait for input, a signal or the end of the Esc delay; at most timeoutMs (-1: no limit).
void TerminalBackend::pump(int timeoutMs) {
  input_->pump(
      timeoutMs, [this] { handleSignals(); },
      [this](const KeyPress& key) {
        // Keys typed while the notice hides the screen are dropped, but Esc and Ctrl-C still
        // reach the program so that an operator who cannot enlarge the terminal can leave.
        return drawing_.tooSmall() && !keys::isQuitKey(key.key);
      });
  if (endingSignal() != 0) input_->close();
}

std::optional<KeyPress> TerminalBackend::pollKey() {
  pump(0);
  if (std::optional<KeyPress> key = input_->takeKey()) return key;
  if (input_->closed()) throw InputClosed{};
  return std::nullopt;
}

KeyPress TerminalBackend::waitKey() {
  for (;;) {
    if (std::optional<KeyPress> key = input_->takeKey()) return *key;
    if (input_->closed()) throw InputClosed{};
    pump(-1);
  }
}

void TerminalBackend::leaveScreen() {
  sendTerminalMode(kBracketedPasteOff);
  curs_set(1);
  drawing_.cursorSetTo(1);
  endwin();
  modes_.restore();
}

// Ctrl-Z, read as a key at a key wait: never in the middle of a file's work.
void TerminalBackend::suspend() {
  if (down_) return;
  leaveScreen();
  // Stopped, the terminal is the shell's and already as found: a signal that ends the program
  // now (kill %1) must not write to it, nor set its modes from the background, which would
  // stop the program again on SIGTTOU.
  disarmTerminalRestore();
  stopUntilContinued();
  if (endingSignal() != 0) {
    // Killed while stopped (kill %1 continues the job to deliver the signal): the program ends
    // without taking the terminal back.
    shellsTerminal_ = true;
    input_->close();
    return;
  }
  // Continued (or never stopped, in a shell without job control): the modes, the alternate
  // screen and every cell again, once.
  input_->drainWakes();
  clearRepaintSignal();
  armTerminalRestore(modes_.saved(), resetBytes_);
  modes_.reapplyRaw();
  sendTerminalMode(kBracketedPasteOn);
  drawing_.redrawAll();
}

void TerminalBackend::tone(int, int) {
  // The terminal bell is the honest equivalent; the tone's length is not waited for.
  if (!down_) beep();
}

void TerminalBackend::sleepTicks(int ticks) {
  if (ticks <= 0) return;
  std::int64_t deadline =
      steadyMilliseconds() +
      static_cast<std::int64_t>(std::llround(ticks * 1000.0 / kClockTicksPerSecond));
  for (std::int64_t now = steadyMilliseconds(); now < deadline; now = steadyMilliseconds())
    pump(static_cast<int>(deadline - now));
}

void TerminalBackend::present(const Screen& screen) {
  // Asked to end, the program shows nothing more: the next look at the input ends it.
  if (down_ || endingSignal() != 0) return;
  if (repaintSignalled()) handleSignals();
  drawing_.present(screen);
}

void TerminalBackend::end(const Screen* visible) {
  down_ = true;
  if (shellsTerminal_) {
    signals_.remove();
    input_->closePipe();
    input_->close();
    return;
  }
  if (visible == nullptr && capOrEmpty("rmcup").empty()) {
    erase();  // no alternate screen to leave: blank the screen instead
    refresh();
  }
  leaveScreen();
  disarmTerminalRestore();
  if (visible != nullptr) {
    ColorMode mode = drawing_.colorMode();
    std::string text = screenText(*visible, [mode](const Cell& cell) { return sgrOf(cell, mode); });
    if (!text.empty()) text += capOrEmpty("sgr0");
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  signals_.remove();
  delscreen(term_);
  term_ = nullptr;
  input_->closePipe();
  input_->close();  // no keys after the end
}

void TerminalBackend::shutdown(const Screen& screen, bool leaveVisible) {
  if (down_) return;
  end(leaveVisible ? &screen : nullptr);
}

}  // namespace

std::unique_ptr<Backend> openTerminalBackend(const Environment& env) {
  return std::make_unique<TerminalBackend>(env);
}

void dieOfEndingSignal() {
  const int sig = endingSignal();
  if (sig == 0 || sig == SIGHUP) return;
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
}

}  // namespace glim
