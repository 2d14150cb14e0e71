#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glim {

// Turns the bytes a terminal sends into PC keys: one byte for an ordinary key, 0 and the scan
// code for an extended key (keys.h). Pure: the caller passes the time since the previous bytes,
// so a lone Esc is told apart from the start of an escape sequence by a short delay.
//
// - Enter is 13 (LF too; an LF right after a CR is the same Enter), Backspace 8 (127 too).
// - Cursor and editing keys, F1-F12 from the xterm, VT220, rxvt and Linux console forms; a
//   modifier (Shift, Ctrl, Alt) gives the plain key.
// - Esc followed at once by a byte that starts no sequence (Alt and a letter) is Esc and then
//   that key: a quick Esc never swallows the next key.
// - Unknown or broken sequences are dropped, never passed on as printable keys.
// - UTF-8 characters that code page 437 has (é, ü, £, ...) become their CP437 byte; any other
//   character, and malformed UTF-8, is dropped.
class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr std::int64_t kEscapeDelayMs = 25;
  // How long a started sequence (or UTF-8 character) waits for its next byte before it is
  // dropped.
  static constexpr std::int64_t kSequenceDelayMs = 100;

  // Bytes that arrived together, `msSincePrevious` after the previous ones. Returns the keys
  // now complete, in order.
  std::vector<std::string> feed(std::string_view bytes, std::int64_t msSincePrevious);
  // No byte has come for `msSincePrevious` since the last one: a waiting Esc whose delay is
  // over becomes Esc, a partial sequence whose delay is over is dropped.
  std::vector<std::string> expire(std::int64_t msSincePrevious);
  // Bytes of an unfinished key are waiting; expire() resolves them after delayMs().
  bool pending() const { return state_ != State::Ground; }
  // The delay that applies to the waiting bytes.
  std::int64_t delayMs() const;

 private:
  enum class State { Ground, Escape, Csi, CsiLinux, Ss3, Utf8 };

  void byte(std::uint8_t b, std::vector<std::string>& out);
  void ground(std::uint8_t b, std::vector<std::string>& out);
  void finishCsi(std::uint8_t final, std::vector<std::string>& out);
  void finishSs3(std::uint8_t final, std::vector<std::string>& out);
  void reset() {
    state_ = State::Ground;
    params_.clear();
  }

  State state_ = State::Ground;
  std::string params_;  // parameter bytes of a CSI or SS3 sequence
  std::uint32_t codePoint_ = 0;
  int utf8Left_ = 0;
  int utf8Length_ = 0;
  bool afterCr_ = false;  // the previous byte was CR, in the same burst
};

}  // namespace glim
