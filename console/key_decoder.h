#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "key_press.h"

namespace glim {

// One key string a terminal description gives (its bytes) and the PC key it stands for.
struct KeyString {
  std::string bytes;
  std::string key;
};

// Turns the bytes a terminal sends into PC keys: one byte for an ordinary key, 0 and the scan
// code for an extended key (keys.h). Pure: the caller passes the time since the previous bytes,
// so a lone Esc is told apart from the start of an escape sequence by a short delay.
//
// - Enter is 13 (LF too; an LF right after a CR is the same Enter), Backspace 8 (127 too).
// - Cursor and editing keys, F1-F12 from the xterm, VT220, rxvt and Linux console forms; a
//   modifier (Shift, Ctrl, Alt) gives the plain key. Key strings of the terminal's own
//   description, given to the constructor, come before these forms.
// - Esc followed at once by a letter or digit (Alt and that key) is the PC's Alt key: 0 and
//   its scan code (Alt-Q 16 ... Alt-M 50, Alt-1 ... Alt-0 120-129); so are Backspace (DEL or
//   BS, 14), Enter (28) and Tab (165) after Esc. Esc followed at once by another key that
//   starts no sequence and has no Alt form is that key alone; Esc Esc is two Escs.
// - Control strings (DCS, OSC, APC, PM, SOS) and unknown or broken sequences are dropped
//   whole, never passed on as keys. An introducer followed by nothing, Enter or Esc starts no
//   string: it is Alt and that key (Esc P is Alt-P), or the key alone.
// - UTF-8 characters that code page 437 has (é, ü, £, ...) become their CP437 byte; any other
//   character, and malformed UTF-8, is dropped.
// - A cursor position report ("CSI row;column R") is dropped. On row 1 it looks like F3 with a
//   modifier, and a modifier is 2-16: only a report for column 2-16 there still reads as F3.
// - Between the bracketed paste marks (CSI 200~ and CSI 201~) every key is marked pasted; the
//   marks themselves are no keys. A paste arrives as one stream: a byte after a pause of
//   kPasteIdleMs is typed again, so a lost end mark cannot leave the keyboard deaf.
class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence, unless told otherwise: long enough for
  // an arrow whose bytes a slow link (SSH) delivers apart.
  static constexpr std::int64_t kEscapeDelayMs = 100;
  // How long a started sequence (or UTF-8 character) waits for its next byte before it is
  // dropped; never less than the Esc delay.
  static constexpr std::int64_t kSequenceDelayMs = 200;
  // How long a paste may pause before the keys after the pause count as typed.
  static constexpr std::int64_t kPasteIdleMs = 1000;

  explicit KeyDecoder(std::int64_t escapeDelayMs = kEscapeDelayMs,
                      std::vector<KeyString> keyStrings = {});

  // The Esc delay that the text of an ESCDELAY variable asks for (milliseconds), or the
  // default when it is absent or no plain number.
  static std::int64_t escapeDelayFrom(const char* text);

  // Bytes that arrived together, `msSincePrevious` after the previous ones. Returns the keys
  // now complete, in order.
  std::vector<KeyPress> feed(std::string_view bytes, std::int64_t msSincePrevious);
  // No byte has come for `msSincePrevious` since the last one: a waiting Esc whose delay is
  // over becomes Esc, a partial sequence whose delay is over is dropped.
  std::vector<KeyPress> expire(std::int64_t msSincePrevious);
  // Bytes of an unfinished key are waiting; expire() resolves them after delayMs().
  bool pending() const { return state_ != State::Ground; }
  // The delay that applies to the waiting bytes.
  std::int64_t delayMs() const;
  // Inside a bracketed paste: the start mark has come, the end mark not yet.
  bool inPaste() const { return inPaste_; }

 private:
  enum class State {
    Ground,
    Escape,
    Csi,
    CsiLinux,
    CsiDollar,
    Ss3,
    Utf8,
    ControlString,
    MouseBytes
  };

  // One byte from outside: its keys are marked pasted when they came inside a paste.
  void input(std::uint8_t b, std::vector<KeyPress>& out);
  // One byte in the state the previous bytes left: the steps below, one for each state.
  void byte(std::uint8_t b, std::vector<KeyPress>& out);
  // An escape sequence keeps its bytes, to match against the terminal's key strings.
  bool collectsSequence() const;
  void rememberSequenceByte(std::uint8_t b);
  // A parameter byte of a CSI or SS3 sequence; a sequence with too many is unknown.
  void addParam(std::uint8_t b);
  // The sequence so far is broken: it is dropped and `b` starts afresh.
  void restartWith(std::uint8_t b, std::vector<KeyPress>& out);
  void csi(std::uint8_t b, std::vector<KeyPress>& out);
  void csiDollar(std::uint8_t b, std::vector<KeyPress>& out);
  void csiLinux(std::uint8_t b, std::vector<KeyPress>& out);
  void ss3(std::uint8_t b, std::vector<KeyPress>& out);
  // A continuation byte of a UTF-8 character; the last one gives its CP437 byte, if any.
  void utf8(std::uint8_t b, std::vector<KeyPress>& out);
  // The character read is no overlong form, no surrogate and within Unicode.
  bool validCodePoint() const;
  void ground(std::uint8_t b, std::vector<KeyPress>& out);
  void escape(std::uint8_t b, std::vector<KeyPress>& out);
  void controlString(std::uint8_t b, std::vector<KeyPress>& out);
  void finishCsi(std::uint8_t final, std::vector<KeyPress>& out);
  void finishSs3(std::uint8_t final, std::vector<KeyPress>& out);
  // The sequence read so far is one of the terminal's key strings: its key is out.
  bool describedKey(std::vector<KeyPress>& out);
  // What a sequence cut short by its delay leaves: an Alt key, a plain key or nothing.
  void expired(std::vector<KeyPress>& out);
  // A control string introducer that no string followed (Esc P alone, or Esc P and Enter):
  // Alt and that key, or the key alone when it has no Alt form.
  void introducerKey(std::vector<KeyPress>& out);
  void reset() {
    state_ = State::Ground;
    params_.clear();
    sequence_.clear();
  }

  std::int64_t escapeDelayMs_;
  std::int64_t sequenceDelayMs_;
  std::vector<KeyString> keyStrings_;
  State state_ = State::Ground;
  std::string params_;           // parameter bytes of a CSI or SS3 sequence
  std::string sequence_;         // the bytes of the sequence so far, from its Esc
  std::uint8_t introducer_ = 0;  // of a control string: P ] _ ^ X
  std::uint32_t stringLength_ = 0;
  bool stringEscape_ = false;  // an Esc inside a control string: ST or a new sequence
  int mouseLeft_ = 0;
  std::uint32_t codePoint_ = 0;
  int utf8Left_ = 0;
  int utf8Length_ = 0;
  bool afterCr_ = false;  // the previous byte was CR, in the same burst
  bool inPaste_ = false;
};

}  // namespace glim
