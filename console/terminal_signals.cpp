#include "terminal_signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace glim {
namespace {

// What a signal handler needs to put the terminal back. A handler can reach nothing but static
// storage, so this one record is static; it holds only precomputed bytes and flags, and is
// armed while a terminal back end is open.
struct SignalRestore {
  volatile std::sig_atomic_t armed = 0;
  volatile std::sig_atomic_t ending = 0;   // the signal that asked the program to end
  volatile std::sig_atomic_t repaint = 0;  // resized or continued
  termios saved{};
  char reset[512] = {};
  std::size_t resetLength = 0;
  int wakeFd = -1;
};
SignalRestore signalRestore;

// Async-signal-safe: the reset bytes with write(2), the saved modes with tcsetattr.
void restoreTerminalNow() {
  if (!signalRestore.armed) return;
  signalRestore.armed = 0;
  std::size_t done = 0;
  while (done < signalRestore.resetLength) {
    ssize_t n =
        ::write(STDOUT_FILENO, signalRestore.reset + done, signalRestore.resetLength - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &signalRestore.saved);
}

extern "C" void onFatalSignal(int sig) {
  restoreTerminalNow();
  std::signal(sig, SIG_DFL);
  std::raise(sig);  // delivered on return, with the default action
}

void wake() {
  if (signalRestore.wakeFd >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalRestore.wakeFd, &c, 1);
  }
}

// Only noted: the program ends at its next look at the input. Asked twice, it ends now.
extern "C" void onEndSignal(int sig) {
  if (signalRestore.ending != 0) onFatalSignal(sig);
  int savedErrno = errno;
  signalRestore.ending = sig;
  wake();
  errno = savedErrno;
}

extern "C" void onWakeSignal(int) {
  int savedErrno = errno;
  signalRestore.repaint = 1;
  wake();
  errno = savedErrno;
}

extern "C" void restoreAtExit() { restoreTerminalNow(); }

// A crash: nothing of the program can be trusted to run on.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kWakeSignals[] = {SIGWINCH, SIGCONT};
// The signals whose default action ends the program, apart from the crashes (and KILL and STOP,
// which cannot be caught); the real-time signals are added when installed.
constexpr int kEndSignals[] = {
    SIGHUP,    SIGTERM, SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
    SIGPIPE,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
};

}  // namespace

void TerminalSignals::install(int wakeFd) {
  signalRestore.wakeFd = wakeFd;
  signalRestore.ending = 0;
  signalRestore.repaint = 0;
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(restoreAtExit) == 0;
  oldActions_.clear();
  auto take = [this](int sig, void (*handler)(int), int flags) {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    action.sa_flags = flags;
    struct sigaction old = {};
    if (sigaction(sig, &action, &old) == 0) oldActions_.emplace_back(sig, old);
  };
  for (int sig : kCrashSignals) take(sig, onFatalSignal, SA_RESETHAND);
  std::vector<int> ending(std::begin(kEndSignals), std::end(kEndSignals));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ending.push_back(sig);
  for (int sig : ending) {
    // A signal ignored when the program started (nohup, SIGXFSZ) stays ignored.
    struct sigaction current = {};
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    take(sig, onEndSignal, SA_RESTART);
  }
  for (int sig : kWakeSignals) take(sig, onWakeSignal, SA_RESTART);
  take(SIGTSTP, SIG_IGN, 0);
}

void TerminalSignals::remove() {
  for (const auto& [sig, old] : oldActions_) sigaction(sig, &old, nullptr);
  oldActions_.clear();
  signalRestore.wakeFd = -1;
}

void armTerminalRestore(const termios& saved, std::string_view resetBytes) {
  signalRestore.armed = 0;
  // The record is plain memory: the fences keep its writes after the disarm and before the
  // arm, where a handler that sees the flag set finds them complete.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  signalRestore.saved = saved;
  signalRestore.resetLength = 0;
  if (resetBytes.size() < sizeof signalRestore.reset) {
    std::memcpy(signalRestore.reset, resetBytes.data(), resetBytes.size());
    signalRestore.resetLength = resetBytes.size();
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  signalRestore.armed = 1;
}

void disarmTerminalRestore() { signalRestore.armed = 0; }

int endingSignal() { return signalRestore.ending; }
bool repaintSignalled() { return signalRestore.repaint != 0; }
void clearRepaintSignal() { signalRestore.repaint = 0; }

void stopUntilContinued() {
  struct sigaction stop = {};
  struct sigaction old = {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, &old);
  // To the whole process group, as the terminal sends it: a shell script that started the
  // program stops with it, so that its shell sees the job stopped.
  ::kill(0, SIGTSTP);
  sigaction(SIGTSTP, &old, nullptr);
}

}  // namespace glim
