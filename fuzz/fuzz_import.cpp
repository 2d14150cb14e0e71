// Arbitrary bytes through --import --replace into an installation of one message. Either the
// import is refused (status 1) and no file changed, or it succeeds and --export gives the
// messages back: the messages a reference splitter finds (fortune "%" lines or "@@" lines, the
// first line deciding; messages of blank lines left out), each line as the input held it apart
// from its line end and the conversions (a leading byte-order mark dropped, overstrike mended,
// typographic characters as ASCII, TAB as spaces, CP437 bytes as their glyphs). messageCount counts
// them and nextMessage is 1. Importing the export again gives the same database bytes. Input: byte
// 0 picks the encoding (0 guess, 1 UTF-8, 2 CP437; others guess); the rest is the text.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/environment.h"
#include "config/config_record.h"
#include "fuzz/scratch_files.h"
#include "generator/glimber.h"
#include "store/store_commands.h"

namespace {

[[noreturn]] void fault(const char* what) { fuzzing::fault("fuzz_import", what); }

const std::string& installDir() {
  static const std::string dir = [] {
    const std::string made = fuzzing::scratchDir("glim_fuzz_import") + "/bbs";
    std::filesystem::create_directory(made);
    ::setenv("GLM", made.c_str(), 1);
    return made;
  }();
  return dir;
}

const std::string kConfig =
    "BLT.ANS\r\nBLT.TXT\r\n\r\nGLIMBER.DAT\r\nToday\r\n1136373740\r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n"
    " 1 \r\n";
const std::string kDatabase = "@@001\r\nthe old message\r\n";

std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(installDir())) {
    files[entry.path().filename().string()] = fuzzing::readFile(entry.path().string());
  }
  return files;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) {
    // A DOS end-of-file mark at the very end is no text.
    const std::size_t keep = line.find_last_not_of('\x1a');
    if (keep != std::string::npos) lines.push_back(line.substr(0, keep + 1));
  }
  return lines;
}

// Code points of valid UTF-8 (the import accepted it).
std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += c;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string encode(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Overstrike as a printer shows it: a backspace steps back a column, a character struck over
// "_" or over itself shows once; where two others would share a column, the line as it is.
std::u32string struck(const std::u32string& in) {
  if (in.find(U'\b') == std::u32string::npos) return in;
  std::u32string cells;
  std::size_t column = 0;
  int strikes = 0;
  for (const char32_t c : in) {
    if (c == U'\b') {
      if (column == 0) return in;
      --column;
      continue;
    }
    if (column == cells.size()) {
      cells += c;
    } else if (cells[column] == c || c == U'_') {
      ++strikes;
    } else if (cells[column] == U'_') {
      cells[column] = c;
      ++strikes;
    } else {
      return in;
    }
    ++column;
  }
  return strikes > 0 ? cells : in;
}

// A line as --export should give it back.
std::string expectedLine(const std::string& line, bool utf8) {
  std::u32string in;
  if (utf8) {
    in = decode(line);
  } else {
    for (unsigned char b : line) in += b < 0x80 ? char32_t{b} : glim::cp437ToUnicode(b);
  }
  in = struck(in);
  std::u32string out;
  for (char32_t c : in) {
    switch (c) {
      case U'\t':
        out.append(8 - out.size() % 8, U' ');
        break;
      case 0x2018:
      case 0x2019:
        out += U'\'';
        break;
      case 0x201C:
      case 0x201D:
        out += U'"';
        break;
      case 0x2013:
        out += U'-';
        break;
      case 0x2014:
        out += U"--";
        break;
      case 0x2026:
        out += U"...";
        break;
      default:
        out += c;
    }
  }
  return encode(out);
}

bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int length;
    char32_t least;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, least = 0x10000;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) return false;
    char32_t c = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

std::string referenceExport(std::string_view text, bool utf8) {
  std::vector<std::string> lines = splitLines(text);
  if (utf8 && !lines.empty() && lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0) {
    lines[0].erase(0, 3);
  }
  const bool fortune = lines.empty() || lines[0].compare(0, 2, "@@") != 0;
  std::vector<std::vector<std::string>> messages(1);
  for (const std::string& line : lines) {
    if (fortune ? line == "%" : line.compare(0, 2, "@@") == 0) {
      messages.emplace_back();
    } else {
      messages.back().push_back(expectedLine(line, utf8));
    }
  }
  std::string out;
  int number = 0;
  for (const auto& message : messages) {
    bool text = false;
    for (const std::string& line : message) text = text || !blank(line);
    if (!text) continue;
    char label[8];
    std::snprintf(label, sizeof label, "@@%03d\n", ++number);
    out += label;
    for (const std::string& line : message) out += line + "\n";
  }
  return out;
}

int run(glim::GlimberIo& io, const std::string& file, glim::InputEncoding encoding) {
  return glim::runImport({file}, true, encoding, io);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const glim::InputEncoding encoding = data[0] == 1   ? glim::InputEncoding::Utf8
                                       : data[0] == 2 ? glim::InputEncoding::Cp437
                                                      : glim::InputEncoding::Guess;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string dir = installDir();
  const std::string input = fuzzing::scratchDir("glim_fuzz_import") + "/input";
  fuzzing::writeFile(dir + "/GLIMBER.CFG", kConfig);
  fuzzing::writeFile(dir + "/GLIMBER.DAT", kDatabase);
  fuzzing::writeFile(input, text);
  const auto before = snapshot();

  std::ostringstream out, err;
  glim::GlimberIo io{out, err, glim::hostFileOps(), 1, nullptr};
  io.environment = glim::readEnvironment();  // with the GLM set above
  const int status = run(io, input, encoding);
  if (status != 0) {
    if (status != 1) fault("an import ended with a status other than 0 or 1");
    if (err.str().empty()) fault("a refusal without a reason");
    if (snapshot() != before) fault("a refused import changed a file");
    return 0;
  }
  const std::string database = fuzzing::readFile(dir + "/GLIMBER.DAT");
  std::ostringstream exported, exportErr;
  glim::GlimberIo exportIo{exported, exportErr, glim::hostFileOps(), 1, nullptr};
  exportIo.environment = glim::readEnvironment();  // with the GLM set above
  if (glim::runExport(exportIo) != 0) fault("the export failed");

  // The encoding the import took: a forced one, or UTF-8 for valid UTF-8 with a byte >= 0x80.
  bool utf8 = encoding == glim::InputEncoding::Utf8;
  if (encoding == glim::InputEncoding::Guess) {
    bool high = false;
    for (unsigned char b : text) high = high || b >= 0x80;
    utf8 = high && validUtf8(text);
  }
  if (referenceExport(text, utf8) != exported.str()) fault("export differs from the text imported");
  const glim::ConfigRecord record = glim::readConfig(dir + "/GLIMBER.CFG");
  int count = 0;
  for (std::size_t at = exported.str().find("@@"); at != std::string::npos;
       at = exported.str().find("\n@@", at + 1)) {
    ++count;
  }
  if (record.messageCount != count || record.nextMessage != 1) fault("messageCount or nextMessage");

  // The export imported again is the same database.
  fuzzing::writeFile(input, exported.str());
  std::ostringstream again, againErr;
  glim::GlimberIo againIo{again, againErr, glim::hostFileOps(), 1, nullptr};
  againIo.environment = glim::readEnvironment();  // with the GLM set above
  if (run(againIo, input, glim::InputEncoding::Guess) != 0) fault("the export was refused");
  if (fuzzing::readFile(dir + "/GLIMBER.DAT") != database) fault("export and import differ");
  return 0;
}
