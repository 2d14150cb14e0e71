#include "terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#include "base/cp437.h"
#include "key_decoder.h"
#include "keys.h"
#include "locale_charset.h"
#include "terminal_text.h"
#include "terminal_window.h"

namespace glim {

bool onTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

namespace {

std::int64_t steadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
constexpr std::size_t kSignalCount = std::size(kFatalSignals) + std::size(kWakeSignals) + 1;

// PC colour order to the terminal's (ANSI) order.
constexpr short kPcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The colour pair of PC colours fg (0-15) on bg (0-7): fg * 8 + bg, with 7 on 0 and 0 on 0
// swapped so that pair 0, the one curses falls back to, is 7 on 0.
constexpr short pairOf(int fg, int bg) {
  int pair = fg * 8 + bg;
  return static_cast<short>(pair == 7 * 8 ? 0 : pair == 0 ? 7 * 8 : pair);
}

void appendCap(std::string& out, const char* name) {
  const char* cap = tigetstr(name);
  if (cap != nullptr && cap != reinterpret_cast<const char*>(-1)) out += cap;
}

std::string capOrEmpty(const char* name) {
  std::string out;
  appendCap(out, name);
  return out;
}

// The key strings of the terminal's description for the keys the programs know.
std::vector<KeyString> describedKeyStrings() {
  static constexpr struct {
    const char* name;
    std::uint8_t scan;
  } kKeys[] = {
      {"kf1", keys::kScanF1},       {"kf2", keys::kScanF1 + 1},   {"kf3", keys::kScanF1 + 2},
      {"kf4", keys::kScanF1 + 3},   {"kf5", keys::kScanF1 + 4},   {"kf6", keys::kScanF1 + 5},
      {"kf7", keys::kScanF1 + 6},   {"kf8", keys::kScanF1 + 7},   {"kf9", keys::kScanF1 + 8},
      {"kf10", keys::kScanF1 + 9},  {"kf11", keys::kScanF11},     {"kf12", keys::kScanF12},
      {"kcuu1", keys::kScanUp},     {"kcud1", keys::kScanDown},   {"kcub1", keys::kScanLeft},
      {"kcuf1", keys::kScanRight},  {"khome", keys::kScanHome},   {"kend", keys::kScanEnd},
      {"kich1", keys::kScanInsert}, {"kdch1", keys::kScanDelete}, {"kpp", keys::kScanPageUp},
      {"knp", keys::kScanPageDown},
  };
  std::vector<KeyString> out;
  for (const auto& key : kKeys)
    if (std::string bytes = capOrEmpty(key.name); !bytes.empty())
      out.push_back({bytes, keys::extended(key.scan)});
  return out;
}

std::string terminalName() {
  const char* name = std::getenv("TERM");
  return name != nullptr ? name : "";
}

// The terminal is expected to speak UTF-8: a locale of another character set is refused, and
// the C locale gives way to C.UTF-8 so that wide characters can be written. LC_CTYPE only:
// number formatting must stay "C".
void chooseLocale() {
  const char* loaded = std::setlocale(LC_CTYPE, "");
  std::string name =
      loaded != nullptr
          ? std::string(loaded)
          : requestedLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  if (!localeCharsetUsable(name, nl_langinfo(CODESET)))
    throw std::runtime_error(
        "needs a UTF-8 terminal; run it with LC_ALL=C.UTF-8 in a UTF-8 terminal");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

// Throws when the terminal's description cannot place the cursor (dumb). At the end of the
// file: <term.h> defines a macro for every capability name.
void requireCursorAddressing();

enum class ColorMode { None, Eight, Sixteen };

class TerminalBackend final : public Backend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;

  void present(const Screen& screen) override;
  std::optional<std::string> pollKey() override;
  std::string waitKey() override;
  void tone(int frequency, int ticks) override;
  void sleepTicks(int ticks) override;
  std::int64_t nowMilliseconds() override { return steadyMilliseconds(); }
  void shutdown(const Screen& screen, bool leaveVisible) override;

 private:
  static constexpr std::size_t kMaxQueued = 4096;

  void installSignals();
  void removeSignals();
  void applyRawModes();
  void pump(int timeoutMs);
  void handleSignals();
  void queueKeys(const std::vector<std::string>& keys);
  void querySize();
  bool tooSmall() const { return rows_ < kMinimumTerminalRows || columns_ < Screen::kColumns; }
  void showNotice();
  void draw(const Screen& screen);
  void setCursor(const CursorState& cursor);
  void writeCell(int row, int column, const Cell& cell);
  std::string sgrOf(const Cell& cell) const;
  void end(const Screen* visible);

  SCREEN* term_ = nullptr;
  termios raw_{};
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  struct sigaction oldActions_[kSignalCount] = {};
  ColorMode colorMode_ = ColorMode::None;
  int rows_ = 0;
  int columns_ = 0;
  int cursorMode_ = -1;  // last curs_set value
  int firstRow_ = 1;     // the screen row on the terminal's first row
  bool noticeShown_ = false;
  bool closed_ = false;
  bool down_ = false;
  KeyDecoder decoder_;
  std::int64_t lastByteMs_ = 0;
  std::deque<std::string> queue_;
  std::optional<Screen> shown_;   // what the terminal shows now
  std::optional<Screen> wanted_;  // the latest screen asked for
};

TerminalBackend::TerminalBackend() {
  chooseLocale();
  requireCursorAddressing();
  if (tcgetattr(STDIN_FILENO, &signalRestore.saved) != 0)
    throw std::runtime_error("standard input is not a terminal");
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  signalRestore.wakeFd = wakeWrite_;
  signalRestore.hangup = 0;
  signalRestore.repaint = 0;
  // Our handlers go in before curses starts, so that curses installs none of its own.
  installSignals();
  std::fflush(stdout);
  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    removeSignals();
    ::close(wakeRead_);
    ::close(wakeWrite_);
    signalRestore.wakeFd = -1;
    throw std::runtime_error("cannot use the terminal type \"" + terminalName() + "\"");
  }
  set_term(term_);
  raw();
  noecho();
  typeahead(-1);  // never cut an update short because keys are waiting: we read them ourselves
  applyRawModes();
  def_prog_mode();

  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 128)
      colorMode_ = ColorMode::Sixteen;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
      colorMode_ = ColorMode::Eight;
  }
  decoder_ =
      KeyDecoder(KeyDecoder::escapeDelayFrom(std::getenv("ESCDELAY")), describedKeyStrings());
  if (colorMode_ != ColorMode::None) {
    // Pair 0 is the PC's usual 7 on 0 (grey on black, also the colour of blank space): curses
    // returns to pair 0 after every update, which then costs nothing when the last cell drawn
    // was in that colour, as a typed character is. Its pair number goes to 0 on 0.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    int foregrounds = colorMode_ == ColorMode::Sixteen ? 16 : 8;
    for (int fg = 0; fg < foregrounds; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        if (pairOf(fg, bg) != 0)
          init_pair(pairOf(fg, bg), static_cast<short>(kPcToAnsi[fg & 7] + (fg & 8)),
                    kPcToAnsi[bg]);
  }

  std::string reset = "\x18";  // CAN: cancels an escape sequence cut off by the signal
  appendCap(reset, "sgr0");
  appendCap(reset, "op");
  appendCap(reset, "cnorm");
  appendCap(reset, "rmcup");
  if (reset.size() < sizeof signalRestore.reset) {
    std::memcpy(signalRestore.reset, reset.data(), reset.size());
    signalRestore.resetLength = reset.size();
  }
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(restoreAtExit) == 0;
  signalRestore.armed = 1;

  querySize();
  erase();
  curs_set(0);
  cursorMode_ = 0;
  lastByteMs_ = steadyMilliseconds();
}

TerminalBackend::~TerminalBackend() {
  if (!down_) end(nullptr);
}

void TerminalBackend::installSignals() {
  std::size_t i = 0;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onFatalSignal;
  action.sa_flags = SA_RESETHAND;
  for (int sig : kFatalSignals) sigaction(sig, &action, &oldActions_[i++]);
  action.sa_handler = onWakeSignal;
  action.sa_flags = SA_RESTART;
  for (int sig : kWakeSignals) sigaction(sig, &action, &oldActions_[i++]);
  // Ctrl-Z is a key here; a stop from outside would leave the terminal in raw mode.
  action.sa_handler = SIG_IGN;
  action.sa_flags = 0;
  sigaction(SIGTSTP, &action, &oldActions_[i++]);
}

void TerminalBackend::removeSignals() {
  std::size_t i = 0;
  for (int sig : kFatalSignals) sigaction(sig, &oldActions_[i++], nullptr);
  for (int sig : kWakeSignals) sigaction(sig, &oldActions_[i++], nullptr);
  sigaction(SIGTSTP, &oldActions_[i++], nullptr);
}

// Raw bytes, no echo, no signals from keys, no flow control (Ctrl-S, Ctrl-Q and Ctrl-Y arrive
// as keys), no CR/LF translation on input.
void TerminalBackend::applyRawModes() {
  tcgetattr(STDIN_FILENO, &raw_);
  raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP |
                                         BRKINT | PARMRK | INPCK);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
#ifdef VDSUSP
  raw_.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_);
}

void TerminalBackend::querySize() {
  winsize size{};
  int rows = LINES;
  int columns = COLS;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  if (rows != LINES || columns != COLS) resizeterm(rows, columns);
  rows_ = rows;
  columns_ = columns;
}

void TerminalBackend::handleSignals() {
  char buffer[64];
  while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
  if (signalRestore.hangup) closed_ = true;
  if (signalRestore.repaint) {
    signalRestore.repaint = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_);  // after a stop and continue the modes may differ
    querySize();
    shown_.reset();
    noticeShown_ = false;
    clearok(curscr, TRUE);
    erase();
    if (tooSmall())
      showNotice();
    else if (wanted_)
      draw(*wanted_);
    else
      refresh();
  }
}

void TerminalBackend::queueKeys(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // Keys typed while the notice hides the screen are dropped, but Esc and Ctrl-C still
    // reach the program so that an operator who cannot enlarge the terminal can leave.
    if (tooSmall() && !keys::isQuitKey(key)) continue;
    queue_.push_back(key);
  }
}

// One wait for input, a signal or the end of the Esc delay; at most timeoutMs (-1: no limit).
void TerminalBackend::pump(int timeoutMs) {
  int wait = timeoutMs;
  if (decoder_.pending()) {
    std::int64_t left = lastByteMs_ + decoder_.delayMs() - steadyMilliseconds();
    int leftMs = static_cast<int>(std::max<std::int64_t>(0, left));
    wait = wait < 0 ? leftMs : std::min(wait, leftMs);
  }
  pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  nfds_t count = (closed_ || queue_.size() >= kMaxQueued) ? 1 : 2;
  int ready = ::poll(fds, count, wait);
  if (ready < 0 && errno != EINTR) closed_ = true;
  if (ready > 0 && fds[0].revents) handleSignals();
  if (ready > 0 && count == 2 && fds[1].revents) {
    if (fds[1].revents & POLLIN) {
      char buffer[1024];
      ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        std::int64_t now = steadyMilliseconds();
        queueKeys(decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)),
                                now - lastByteMs_));
        lastByteMs_ = now;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        closed_ = true;
      }
    } else {
      closed_ = true;  // hung up or invalid
    }
  }
  if (decoder_.pending()) queueKeys(decoder_.expire(steadyMilliseconds() - lastByteMs_));
  if (signalRestore.hangup) closed_ = true;
}

std::optional<std::string> TerminalBackend::pollKey() {
  pump(0);
  if (!queue_.empty()) {
    std::string key = queue_.front();
    queue_.pop_front();
    return key;
  }
  if (closed_) throw InputClosed{};
  return std::nullopt;
}

std::string TerminalBackend::waitKey() {
  for (;;) {
    if (!queue_.empty()) {
      std::string key = queue_.front();
      queue_.pop_front();
      return key;
    }
    if (closed_) throw InputClosed{};
    pump(-1);
  }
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
  if (down_) return;
  if (signalRestore.repaint) handleSignals();
  wanted_ = screen;
  if (tooSmall()) {
    if (!noticeShown_) showNotice();
    return;
  }
  draw(screen);
}

void TerminalBackend::showNotice() {
  erase();
  attrset(COLOR_PAIR(colorMode_ == ColorMode::None ? 0 : pairOf(7, 0)));
  static constexpr const char* kLines[] = {"Please enlarge the terminal", "to at least 80 x 24"};
  if (columns_ >= 48) {
    mvaddnstr(0, 0, "Please enlarge the terminal to at least 80 x 24", columns_);
  } else {
    for (int i = 0; i < 2; ++i) mvaddnstr(i, 0, kLines[i], columns_);
  }
  attrset(A_NORMAL);
  curs_set(0);
  cursorMode_ = 0;
  refresh();
  noticeShown_ = true;
  shown_.reset();
}

// `row` is the terminal's row, from 1.
void TerminalBackend::writeCell(int row, int column, const Cell& cell) {
  wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), 0};
  attr_t attributes = cell.blink ? A_BLINK : A_NORMAL;
  short pair = 0;
  switch (colorMode_) {
    case ColorMode::Sixteen:
      pair = pairOf(cell.fg, cell.bg & 7);
      break;
    case ColorMode::Eight:
      pair = pairOf(cell.fg & 7, cell.bg & 7);
      if (cell.fg & 8) attributes |= A_BOLD;
      break;
    case ColorMode::None:
      if (cell.fg & 8) attributes |= A_BOLD;
      if (cell.bg == 7) attributes |= A_REVERSE;
      break;
  }
  cchar_t glyph;
  setcchar(&glyph, text, attributes, pair, nullptr);
  mvadd_wch(row - 1, column - 1, &glyph);
}

void TerminalBackend::setCursor(const CursorState& cursor) {
  // A tall shape (a block) is the "very visible" cursor; the usual underline shapes (6-7 on
  // colour, 11-12 on monochrome) are the normal one.
  int row = cursor.row - firstRow_ + 1;
  bool shown = cursor.visible && row >= 1;  // not on the row the window leaves out
  int mode = !shown ? 0 : (cursor.stopLine - cursor.startLine >= 3 ? 2 : 1);
  if (mode != cursorMode_) {
    if (curs_set(mode) == ERR && mode == 2) curs_set(1);
    cursorMode_ = mode;
  }
  move(std::max(row, 1) - 1, cursor.column - 1);
}

void TerminalBackend::draw(const Screen& screen) {
  noticeShown_ = false;
  int firstRow = firstShownRow(screen, rows_);
  if (firstRow != firstRow_) {
    firstRow_ = firstRow;
    shown_.reset();  // every terminal row now shows another screen row
  }
  int lastRow = std::min(Screen::kRows, firstRow_ + rows_ - 1);
  for (int row = firstRow_; row <= lastRow; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column)
      if (!shown_ || !(shown_->cell(row, column) == screen.cell(row, column)))
        writeCell(row - firstRow_ + 1, column, screen.cell(row, column));
  setCursor(screen.cursor());
  refresh();
  shown_ = screen;
}

// The escape sequence that gives a cell's colours on the normal screen, after the program.
std::string TerminalBackend::sgrOf(const Cell& cell) const {
  std::string out = capOrEmpty("sgr0");
  if (cell.fg == 7 && cell.bg == 0 && !cell.blink) return out;  // plain text
  if (cell.blink) appendCap(out, "blink");
  if (colorMode_ == ColorMode::None) {
    if (cell.fg & 8) appendCap(out, "bold");
    return out;
  }
  int fg = kPcToAnsi[cell.fg & 7];
  if (colorMode_ == ColorMode::Sixteen)
    fg += cell.fg & 8;
  else if (cell.fg & 8)
    appendCap(out, "bold");
  const char* setaf = tigetstr("setaf");
  const char* setab = tigetstr("setab");
  if (setaf != nullptr && setaf != reinterpret_cast<const char*>(-1)) out += tiparm(setaf, fg);
  if (setab != nullptr && setab != reinterpret_cast<const char*>(-1))
    out += tiparm(setab, static_cast<int>(kPcToAnsi[cell.bg & 7]));
  return out;
}

void TerminalBackend::end(const Screen* visible) {
  down_ = true;
  if (visible == nullptr && capOrEmpty("rmcup").empty()) {
    erase();  // no alternate screen to leave: blank the screen instead
    refresh();
  }
  curs_set(1);
  endwin();
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &signalRestore.saved);
  signalRestore.armed = 0;
  if (visible != nullptr) {
    std::string text = screenText(*visible, [this](const Cell& cell) { return sgrOf(cell); });
    if (!text.empty()) text += capOrEmpty("sgr0");
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  removeSignals();
  signalRestore.wakeFd = -1;
  delscreen(term_);
  term_ = nullptr;
  ::close(wakeRead_);
  ::close(wakeWrite_);
  wakeRead_ = wakeWrite_ = -1;
  closed_ = true;  // no keys after the end
}

void TerminalBackend::shutdown(const Screen& screen, bool leaveVisible) {
  if (down_) return;
  end(leaveVisible ? &screen : nullptr);
}

}  // namespace

std::unique_ptr<Backend> openTerminalBackend() { return std::make_unique<TerminalBackend>(); }

}  // namespace glim

#include <term.h>

namespace glim {
namespace {

// A terminal whose description cannot place the cursor (dumb) cannot show a screen.
void requireCursorAddressing() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
    throw std::runtime_error("cannot use the terminal type \"" + terminalName() + "\"");
  bool addressable = !capOrEmpty("cup").empty();
  del_curterm(cur_term);
  if (!addressable)
    throw std::runtime_error("cannot use the terminal type \"" + terminalName() +
                             "\": it cannot place the cursor");
}

}  // namespace
}  // namespace glim
