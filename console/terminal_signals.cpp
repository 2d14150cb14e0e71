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
  volatile std::sig_atomic_t hangup = 0;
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

extern "C" void onWakeSignal(int sig) {
  int savedErrno = errno;
  if (sig == SIGHUP)
    signalRestore.hangup = 1;
  else
    signalRestore.repaint = 1;
  if (signalRestore.wakeFd >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalRestore.wakeFd, &c, 1);
  }
  errno = savedErrno;
}

extern "C" void restoreAtExit() { restoreTerminalNow(); }

constexpr int kFatalSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
constexpr int kWakeSignals[] = {SIGHUP, SIGWINCH, SIGCONT};

}  // namespace

void TerminalSignals::install(int wakeFd) {
  static_assert(kCount == std::size(kFatalSignals) + std::size(kWakeSignals) + 1);
  signalRestore.wakeFd = wakeFd;
  signalRestore.hangup = 0;
  signalRestore.repaint = 0;
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(restoreAtExit) == 0;
  std::size_t i = 0;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onFatalSignal;
  action.sa_flags = SA_RESETHAND;
  for (int sig : kFatalSignals) sigaction(sig, &action, &oldActions_[i++]);
  action.sa_handler = onWakeSignal;
  action.sa_flags = SA_RESTART;
  for (int sig : kWakeSignals) sigaction(sig, &action, &oldActions_[i++]);
  action.sa_handler = SIG_IGN;
  action.sa_flags = 0;
  sigaction(SIGTSTP, &action, &oldActions_[i++]);
}

void TerminalSignals::remove() {
  std::size_t i = 0;
  for (int sig : kFatalSignals) sigaction(sig, &oldActions_[i++], nullptr);
  for (int sig : kWakeSignals) sigaction(sig, &oldActions_[i++], nullptr);
  sigaction(SIGTSTP, &oldActions_[i++], nullptr);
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

bool hangupSignalled() { return signalRestore.hangup != 0; }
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
