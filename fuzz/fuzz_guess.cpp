// The guess of a text's encoding, on arbitrary bytes. Its four steps, written here once more as
// plainly as they read (a whole-text reference), must agree with EncodingGuess fed the bytes
// whole, in pieces of any size, and line by line as the import reads them (convertLine and
// noteLine while the text is read as UTF-8, noteLatin1Signs while it is read as CP437): the same
// verdict, the same first invalid byte.
// Input: byte 0 sets the size of the pieces; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "base/utf8_to_cp437.h"
#include "fuzz/scratch_files.h"

namespace {

[[noreturn]] void fault(const char* what) { fuzzing::fault("fuzz_guess", what); }

enum class Verdict { Utf8, StrayByte, Latin1, Cp437 };

bool letter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool box(unsigned char b) { return b >= 0xB0 && b <= 0xDF; }

struct Reference {
  Verdict verdict = Verdict::Utf8;
  int invalidLine = 0, invalidColumn = 0;  // the first invalid byte, for StrayByte
};

// The steps as the manual states them, over the whole text at once.
Reference reference(std::string_view text) {
  bool valid = false, invalid = false, allTyped = true;
  Reference result;
  int line = 1, column = 1;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\r' || b == '\n') {
      if (!(b == '\n' && i > 0 && text[i - 1] == '\r')) ++line;
      column = 1;
      ++i;
      continue;
    }
    if (b < 0x80) {
      ++i, ++column;
      continue;
    }
    const glim::Utf8Sequence s = glim::decodeUtf8(text, i);
    if (s.length == 0) {
      if (!invalid) result.invalidLine = line, result.invalidColumn = column;
      invalid = true;
      ++i, ++column;
    } else {
      valid = true;
      allTyped = allTyped && glim::isTypedLatin(s.code);
      i += s.length, ++column;
    }
  }
  bool between = false, run = false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i - 1]);
    const auto b = static_cast<unsigned char>(text[i]);
    if (box(a) && box(b)) run = true;
    if (i + 1 < text.size() && b >= 0xC0 && letter(a) &&
        letter(static_cast<unsigned char>(text[i + 1]))) {
      between = true;
    }
  }
  if (!invalid) {
    result.verdict = Verdict::Utf8;
  } else if (valid && allTyped) {
    result.verdict = Verdict::StrayByte;
  } else if (between && !run) {
    result.verdict = Verdict::Latin1;
  } else {
    result.verdict = Verdict::Cp437;
  }
  return result;
}

Verdict verdictOf(const glim::EncodingGuess& guess) {
  if (guess.encoding() == glim::TextEncoding::Utf8 || guess.ascii()) return Verdict::Utf8;
  if (guess.mixed()) return Verdict::StrayByte;
  if (guess.latin1()) return Verdict::Latin1;
  return Verdict::Cp437;
}

void agree(const glim::EncodingGuess& guess, const Reference& want, const char* how) {
  if (verdictOf(guess) != want.verdict) fault(how);
  if (want.verdict == Verdict::StrayByte && (guess.firstInvalid().line != want.invalidLine ||
                                             guess.firstInvalid().column != want.invalidColumn)) {
    fault("another first invalid byte");
  }
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    out.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const Reference want = reference(text);

  glim::EncodingGuess whole;
  whole.feed(text);
  whole.finish();
  agree(whole, want, "fed whole, another verdict");

  glim::EncodingGuess pieces;
  for (std::size_t i = 0; i < text.size(); i += piece) pieces.feed(text.substr(i, piece));
  pieces.finish();
  agree(pieces, want, "fed in pieces, another verdict");

  // As the import reads it: every line converted as UTF-8 (or, for some, only looked at, as a
  // separator line is), then the signs of Latin-1 while it is read as CP437.
  glim::EncodingGuess read;
  std::string out;
  std::vector<glim::Refusal> refusals;
  int number = 0;
  const std::vector<std::string_view> all = lines(text);
  for (const std::string_view line : all) {
    ++number;
    if (line.substr(0, 2) == "@@") {
      read.noteLine(line, number);
    } else {
      convertLine(line, glim::TextEncoding::Utf8, number, out, refusals, &read);
    }
  }
  read.finish();
  number = 0;
  for (const std::string_view line : all) read.noteLatin1Signs(line, ++number);
  agree(read, want, "read line by line, another verdict");
  return 0;
}
