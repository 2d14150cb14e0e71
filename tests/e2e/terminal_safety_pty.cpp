// Terminal safety: the real editor runs on a pseudo-terminal (80 x 25, xterm-256color) on an
// installation whose GLIMBER.CFG texts and database hold terminal control sequences: OSC 52
// clipboard writes, title changes, CSI and DCS sequences, a device status request, 8-bit C1
// bytes and BEL. It is driven through the main screen, the preview (several messages, line
// numbers), a line input with a hostile preset, and Esc. A character typed there must cost
// little more than its glyph, as a slow link needs. Everything it sends is captured and
// must hold none of those sequences raw: every byte of 0x80 and above is part of valid UTF-8
// with no C1 code point, every ESC starts a sequence the terminal description itself sends,
// and each planted payload appears only behind the glyph of ESC (the text was shown, not sent).
// Usage: terminal_safety_pty PATH/TO/glimcfg [show]
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

using glim::test::printable;

const std::string kEscGlyph = "\xE2\x86\x90";  // U+2190, the CP437 glyph of byte 27

// Planted sequences: what the terminal would do with them if they were sent raw.
const std::vector<std::string> kPayloads = {
    "]52;c;U0VDUkVUCg==\x07",    // clipboard write (OSC 52), BEL-terminated
    "]52;p;cm0gLXJmIH4K\x1b\\",  // clipboard write, ST-terminated
    "]0;OWNED-TITLE\x07",        // window title (OSC 0)
    "]2;OWNED-TITLE2\x1b\\",     // window title (OSC 2)
    "[6n",                       // device status request: the terminal would answer
    "P+q544e\x1b\\",             // DCS request of a terminfo capability
    "[31;5mBLINK-RED",           // colours
    "[?1049l",                   // leave the alternate screen
    "c",                         // full reset
};

std::string configText() {
  std::string t;
  t += "\x1b]52;c;U0VDUkVUCg==\x07\r\n";  // colour output file
  t += "\x1b]0;OWNED-TITLE\x07\r\n";      // mono output file
  t += "C:\\\x1b[6n\x9b"
       "6n\r\n";           // destination path, CSI as a C1 byte too
  t += "GLIMBER.DAT\r\n";  // the database must open
  t += "\x9d"
       "0;C1-TITLE\x9c\x1b[31;5mBLINK-RED\r\n";  // preface: C1 OSC, ST, colours
  t += "1136373740\r\n";
  t += " 1 \r\n 1 \r\n 0 \r\n 3 \r\n 1 \r\n";
  return t;
}

std::string databaseText() {
  std::string t = "@@001\r\n";
  for (const std::string& payload : kPayloads) t += "\x1b" + payload + " tail\r\n";
  t += "@@002\r\n";
  std::string c1;
  for (int b = 0x80; b <= 0x9F; ++b) c1 += static_cast<char>(b);
  t += "C1:" + c1 + "\r\n";
  t += "BEL:\x07\x07 DCS:\x90q\x9c APC:\x1b_x\x1b\\ SOS:\x98x\x9c\r\n";
  t += "@@003\r\n";
  t += "\x1b]2;OWNED-TITLE2\x1b\\ \x1bP+q544e\x1b\\ \x1b[?1049l \x1b"
       "c\r\n";
  return t;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

int failures = 0;
void check(bool ok, const std::string& what) {
  if (!ok) {
    ++failures;
    std::printf("FAIL: %s\n", what.c_str());
  }
}

// Bytes of 0x80 and above must be valid UTF-8, and no code point may be a C1 control.
void checkUtf8(const std::string& out) {
  for (std::size_t i = 0; i < out.size();) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF8) length = 0;
    bool ok = length > 0 && i + length <= out.size();
    unsigned code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; ok && k < length; ++k) {
      unsigned char d = static_cast<unsigned char>(out[i + k]);
      ok = (d & 0xC0) == 0x80;
      code = (code << 6) | (d & 0x3F);
    }
    if (!ok) {
      check(false, "a byte that is no part of valid UTF-8 at offset " + std::to_string(i) + ": " +
                       printable(out.substr(i > 20 ? i - 20 : 0, 40)));
      ++i;
      continue;
    }
    check(!(code >= 0x80 && code <= 0x9F), "a C1 control sent as UTF-8 at " + std::to_string(i));
    i += length;
  }
}

// Every ESC starts a CSI sequence, a character set choice, a keypad mode, or the colour reset
// of the terminal description (ESC ] 104 BEL); nothing else.
void checkEscapes(const std::string& out, std::size_t& bells) {
  bells = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == 0x07) ++bells;
    if (c != 0x1b) {
      check(c >= 0x20 || c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == 0x07,
            "a raw control byte " + std::to_string(c) + " at " + std::to_string(i));
      continue;
    }
    std::string rest = out.substr(i + 1, 8);
    if (rest.compare(0, 5, "]104\x07") == 0) {
      i += 5;
      continue;
    }
    char next = rest.empty() ? 0 : rest[0];
    if (next == '[') {
      std::size_t j = i + 2;
      while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x3F) ++j;
      bool ok = j < out.size() && out[j] >= 0x40 && out[j] <= 0x7E;
      check(ok, "a cut CSI sequence at " + std::to_string(i));
      std::string sequence = out.substr(i, j - i + 1);
      check(sequence != "\x1b[6n" && sequence != "\x1b[c" && sequence != "\x1b[>c",
            "a request the terminal would answer: " + printable(sequence));
      continue;
    }
    check(next == '(' || next == ')' || next == '>' || next == '=' || next == '7' || next == '8' ||
              next == 'M',
          "an escape sequence the back end does not send: " + printable(out.substr(i, 12)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: terminal_safety_pty PATH/TO/glimcfg [show]\n");
    return 2;
  }
  char pattern[] = "/tmp/glim_safety_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 2;
  const std::string dir = pattern;
  if (!writeFile(dir + "/GLIMBER.CFG", configText()) ||
      !writeFile(dir + "/GLIMBER.DAT", databaseText()))
    return 2;

  glim::test::PtySession pty(argv[1],
                             {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"GLM", dir}});
  if (!pty.started()) return 2;

  std::string out;
  auto send = [&](const std::string& keys) {
    if (!pty.send(keys)) std::printf("FAIL: cannot send keys\n");
    out += pty.read(250, 5000);
  };
  out += pty.read(400, 5000);  // the main screen
  send("P");                   // message 1
  send("N");                   // message 2
  send("N");                   // message 3
  send("T");                   // again, with line numbers
  send("Q");                   // the main screen again
  send("1");                   // the file name question, the hostile name as its preset
  send("x");                   // wipes the preset
  std::size_t beforeTyping = out.size();
  send("y");  // one more character: on a slow link it should cost little more than its glyph
  const std::size_t typedBytes = out.size() - beforeTyping;
  send("\x1b");  // Esc: leave
  do {
    out += pty.read(1000, 5000);
  } while (!pty.closed());
  const int status = pty.wait();
  std::string removeCommand = "rm -rf '" + dir + "'";
  [[maybe_unused]] int removed = std::system(removeCommand.c_str());

  if (argc > 2) std::printf("%s\n", printable(out).c_str());
  check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the editor did not end with status 0");
  check(out.find("CONFIGURATION") != std::string::npos, "the main screen was not drawn");
  check(out.find("PREVIEW") != std::string::npos, "the preview was not drawn");

  checkUtf8(out);
  std::size_t bells = 0;
  checkEscapes(out, bells);
  for (const std::string& payload : kPayloads) {
    for (std::size_t at = out.find(payload); at != std::string::npos;
         at = out.find(payload, at + 1)) {
      // The back end itself leaves the alternate screen; "c" is too short to tell apart.
      if (payload == "[?1049l" || payload.size() < 3) break;
      bool behindEsc = at >= 1 && out[at - 1] == '\x1b';
      check(!behindEsc, "sent raw: ESC " + printable(payload));
    }
  }
  // The payloads did reach the screen, as glyphs.
  check(out.find(kEscGlyph + "]52;c;U0VDUkVUCg==") != std::string::npos,
        "the clipboard payload was not shown as text");
  check(out.find(kEscGlyph + "]0;OWNED-TITLE") != std::string::npos,
        "the title payload was not shown as text");
  check(out.find("\x1b]52") == std::string::npos, "an OSC 52 sequence was sent");
  check(out.find("\x1b]0;") == std::string::npos, "a title sequence was sent");
  check(out.find("\x1b]2;") == std::string::npos, "a title sequence was sent");
  check(out.find("\x1bP") == std::string::npos, "a DCS sequence was sent");
  check(out.find("\x1b_") == std::string::npos, "an APC sequence was sent");

  check(typedBytes > 0 && typedBytes <= 8,
        "one typed character cost " + std::to_string(typedBytes) + " bytes");
  std::printf("one typed character: %zu bytes\n", typedBytes);
  std::printf(
      "%zu bytes captured, %zu raw BEL (the terminal bell: code 7 in a text written with "
      "the console's control codes sounds a tone)\n",
      out.size(), bells);
  std::printf("%s\n", failures == 0 ? "PASS" : "FAIL");
  return failures == 0 ? 0 : 1;
}
