#include "files/line_splitter.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "files/crlf_pairs.h"

namespace glim {
namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

LineSplitter::LineSplitter(const Descriptor& file, std::filesystem::path path,
                           std::size_t chunkSize, CtrlZRule rule)
    : file_(file), path_(std::move(path)), chunkSize_(chunkSize), rule_(rule) {}

bool LineSplitter::fill() {
  if (!file_.valid()) return false;
  if (!chunk_) chunk_.reset(new char[chunkSize_]);
  chunkStart_ += size_;
  size_ = pos_ = stop_ = 0;
  nextCr_ = nextLf_ = {};
  const ssize_t n = file_.read(chunk_.get(), chunkSize_);
  if (n < 0) raiseHostError(errno, path_);
  size_ = static_cast<std::size_t>(n);
  findStop();
  return n > 0;
}

inline bool LineSplitter::more() {
  if (pos_ < stop_) return true;
  if (stop_ < size_ || !fill()) return false;
  return pos_ < stop_;
}

void LineSplitter::findStop() {
  stop_ = size_;
  if (rule_ == CtrlZRule::EndsText && pos_ < size_) {
    if (const void* eof = std::memchr(chunk_.get() + pos_, kCtrlZ, size_ - pos_)) {
      stop_ = static_cast<std::size_t>(static_cast<const char*>(eof) - chunk_.get());
    }
  }
  nextCr_ = nextLf_ = {};
}

inline std::size_t LineSplitter::nextByte(char byte, std::size_t from) {
  Found& found = byte == '\r' ? nextCr_ : nextLf_;
  // What was found from an earlier position holds as long as it lies at or after `from`.
  if (!found.valid || found.at < from) {
    const char* data = chunk_.get();
    const void* at = std::memchr(data + from, byte, stop_ - from);
    found.at = at ? static_cast<std::size_t>(static_cast<const char*>(at) - data) : stop_;
    found.valid = true;
  }
  return found.at;
}

void LineSplitter::takePendingLf() {
  if (!afterCr_) return;
  afterCr_ = false;
  if (more() && chunk_[pos_] == '\n') ++pos_;
}

inline LineSplitter::Piece LineSplitter::piece(std::size_t& begin, std::size_t& end) {
  for (;;) {
    if (!more()) return Piece::End;
    if (!afterCr_) break;
    afterCr_ = false;
    if (chunk_[pos_] == '\n') ++pos_;
  }
  const char* data = chunk_.get();
  begin = pos_;
  end = std::min(nextByte('\r', pos_), nextByte('\n', pos_));
  if (end == stop_) {
    pos_ = stop_;
    return Piece::Partial;
  }
  pos_ = end + 1;
  // A LF right after the CR belongs to the same line end; past the chunk, the next read sees.
  if (data[end] == '\r') {
    if (pos_ == size_) {
      afterCr_ = true;
    } else if (data[pos_] == '\n') {
      ++pos_;
    }
  }
  return Piece::Line;
}

bool LineSplitter::finishLast(std::string& line) const {
  if (rule_ == CtrlZRule::DroppedAtEnd) {
    const std::size_t keep = line.find_last_not_of(kCtrlZ);
    line.resize(keep == std::string::npos ? 0 : keep + 1);
  }
  return !line.empty();
}

void LineSplitter::carry(std::string_view bytes) {
  if (carry_.size() + bytes.size() > longest_) {
    cut_ = true;
    bytes = bytes.substr(0, longest_ - std::min(longest_, carry_.size()));
  }
  carry_.append(bytes);
}

bool LineSplitter::next(std::string_view& line) {
  carry_.clear();
  cut_ = false;
  bool carried = false;
  for (;;) {
    std::size_t begin = 0;
    std::size_t end = 0;
    const Piece kind = piece(begin, end);
    // Built from the two ends: a view stored by piece() would be read back whole, a stall.
    const std::string_view bytes(chunk_.get() + begin, end - begin);
    switch (kind) {
      case Piece::Line:
        if (!carried && bytes.size() <= longest_) {
          line = bytes;
        } else {
          carry(bytes);
          line = carry_;
        }
        return true;
      case Piece::Partial:
        carry(bytes);
        carried = true;
        break;
      case Piece::End:
        if (!finishLast(carry_) && !cut_) return false;
        line = carry_;
        return true;
    }
  }
}

bool LineSplitter::next(std::string& line) {
  line.clear();
  for (;;) {
    std::size_t begin = 0;
    std::size_t end = 0;
    const Piece kind = piece(begin, end);
    const std::string_view bytes(chunk_.get() + begin, end - begin);
    switch (kind) {
      case Piece::Line:
        line.append(bytes);
        takePendingLf();
        return true;
      case Piece::Partial:
        line.append(bytes);
        break;
      case Piece::End:
        return finishLast(line);
    }
  }
}

bool LineSplitter::skipToLineStartingWith(char byte) {
  bool lineStart = true;  // pos_ is at the start of a line
  for (;;) {
    if (!more()) return false;
    if (afterCr_) {
      afterCr_ = false;
      if (chunk_[pos_] == '\n') ++pos_;
      continue;
    }
    const char* data = chunk_.get();
    const void* hit = std::memchr(data + pos_, byte, stop_ - pos_);
    if (hit == nullptr) {
      const char last = data[stop_ - 1];
      lineStart = isLineEnd(last);
      afterCr_ = last == '\r';
      pos_ = stop_;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    // A line starts after any line end: CR, LF or both.
    if (at == pos_ ? lineStart : isLineEnd(data[at - 1])) {
      pos_ = at;
      return true;
    }
    pos_ = at + 1;
    lineStart = false;
  }
}

std::string_view LineSplitter::takeCrLfLines(std::string_view stopPrefix, std::size_t& lines) {
  lines = 0;
  takePendingLf();
  if (!more()) return {};
  const char* data = chunk_.get();
  const std::size_t begin = pos_;
  auto startsWithPrefix = [&](std::size_t at) {
    return at + stopPrefix.size() <= stop_ &&
           std::memcmp(data + at, stopPrefix.data(), stopPrefix.size()) == 0;
  };
  if (startsWithPrefix(begin)) return {};

  // The candidate: up to the first line that begins with the prefix, or to the end of the last
  // whole line in the chunk.
  std::size_t end = begin;
  std::size_t searchFrom = begin;
  bool found = false;
  while (!stopPrefix.empty() && searchFrom < stop_) {
    const void* hit = std::memchr(data + searchFrom, stopPrefix[0], stop_ - searchFrom);
    if (hit == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (at > begin && data[at - 1] == '\n' && startsWithPrefix(at)) {
      end = at;
      found = true;
      break;
    }
    searchFrom = at + 1;
  }
  if (!found) {
    if (const void* lastLf = ::memrchr(data + begin, '\n', stop_ - begin)) {
      end = static_cast<std::size_t>(static_cast<const char*>(lastLf) - data) + 1;
    }
  }
  // Taken at once when every CR and every LF in it pair up as CR LF, as in a DOS file.
  std::size_t p = begin;
  std::size_t lfs = 0;
  if (end > begin && onlyCrLfPairs(data + begin, end - begin, lfs)) {
    p = end;
    lines = lfs;
  } else {
    // Line by line, up to the first line that ends otherwise.
    while (p < end) {
      // The line ends at its first CR, and the LF right after it is the first LF.
      const std::size_t cr = nextByte('\r', p);
      if (cr + 1 >= stop_ || nextByte('\n', p) != cr + 1) break;
      p = cr + 2;
      ++lines;
    }
  }
  pos_ = p;
  return std::string_view(data + begin, p - begin);
}

bool LineSplitter::atEnd() { return peekByte() < 0; }

int LineSplitter::peekByte() {
  takePendingLf();
  if (!more()) return -1;
  return static_cast<unsigned char>(chunk_[pos_]);
}

int LineSplitter::getByte() {
  const int c = peekByte();
  if (c >= 0) ++pos_;
  return c;
}

void LineSplitter::seek(std::uint64_t position) {
  afterCr_ = false;
  if (position >= chunkStart_ && position <= chunkStart_ + size_) {
    pos_ = static_cast<std::size_t>(position - chunkStart_);
    // The first Ctrl-Z from the new position on, which may lie before the one found so far.
    findStop();
    return;
  }
  if (!file_.valid()) throw RunTimeError(kPathFileAccessError);
  if (::lseek(file_.get(), static_cast<off_t>(position), SEEK_SET) < 0) {
    raiseHostError(errno, path_);
  }
  size_ = pos_ = stop_ = 0;
  chunkStart_ = position;
  nextCr_ = nextLf_ = {};
}

void LineSplitter::clear() {
  chunkStart_ += size_;
  size_ = pos_ = stop_ = 0;
  afterCr_ = false;
  nextCr_ = nextLf_ = {};
  carry_.clear();
}

}  // namespace glim
