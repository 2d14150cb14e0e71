#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glim::keys {

// An extended key: code 0 followed by the PC scan code.
inline std::string extended(std::uint8_t scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

inline constexpr char kEnter = 13;
inline constexpr char kBackspace = 8;
// DEL, which many terminals send for Backspace; a line input takes it as Backspace.
inline constexpr char kDel = 127;
inline constexpr char kTab = 9;
inline constexpr char kEscape = 27;
inline constexpr char kCtrlC = 3;
inline constexpr char kCtrlY = 25;
// At a key wait of the real terminal, Ctrl-Z suspends the program (Console::waitKey).
inline constexpr char kCtrlZ = 26;

// Esc and Ctrl-C end a program at any key wait, without saving.
inline bool isQuitKey(std::string_view key) {
  return !key.empty() && (key[0] == kEscape || key[0] == kCtrlC);
}

inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;
inline constexpr std::uint8_t kScanF1 = 59;  // F1-F10 are 59-68
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;

inline std::string up() { return extended(kScanUp); }
inline std::string down() { return extended(kScanDown); }
inline std::string left() { return extended(kScanLeft); }
inline std::string right() { return extended(kScanRight); }
inline std::string f(int n) {
  return extended(n <= 10 ? kScanF1 + n - 1 : (n == 11 ? kScanF11 : kScanF12));
}

}  // namespace glim::keys
