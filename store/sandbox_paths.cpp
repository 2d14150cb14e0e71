#include "store/sandbox_paths.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/cp437.h"
#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "files/host_path.h"
#include "store/glimber_files.h"

namespace glim {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isEnvironmentName(const std::string& key) {
  if (key.empty() || std::isdigit(static_cast<unsigned char>(key.front()))) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files of `directory` that end in `extension`, in name order; none when it is missing.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& directory,
                                           const std::string& extension) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() == extension && it->is_regular_file(ec)) found.push_back(*it);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// As the unit's mounts see a path: links followed, letter case as on the disk.
std::filesystem::path asMounted(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(resolveLetterCase(path), ec);
  return ec ? path.lexically_normal() : real;
}

// The unit's ReadWritePaths=, then those of the drop-ins of every board and of this one.
std::vector<std::filesystem::path> unitWritablePaths(const std::filesystem::path& systemd,
                                                     const std::string& instance) {
  std::vector<std::filesystem::path> paths = {kUnitWritablePath};
  for (const std::string& unit :
       {std::string("glimber@.service.d"), "glimber@" + instance + ".service.d"}) {
    for (const std::filesystem::path& dropIn : filesIn(systemd / unit, ".conf")) {
      addReadWritePaths(readWhole(dropIn), paths);
    }
  }
  for (std::filesystem::path& path : paths) path = asMounted(path);
  return paths;
}

}  // namespace

UnitEnvironment parseEnvironmentFile(std::string_view text) {
  enum class State { PreKey, Key, PreValue, Value, Escape, Single, Double, DoubleEscape, Comment };
  UnitEnvironment environment;
  State state = State::PreKey;
  std::string key, value;
  std::size_t kept = 0;  // the value's length without its trailing unquoted blanks
  const auto assign = [&] {
    while (!key.empty() && isBlank(key.back())) key.pop_back();
    if (isEnvironmentName(key)) environment[key] = value;
    key.clear();
    value.clear();
    kept = 0;
  };
  const std::string lines = std::string(text) + "\n";
  for (char c : lines) {
    const bool lineEnd = c == '\n' || c == '\r';
    switch (state) {
      case State::PreKey:
        if (c == '#' || c == ';') {
          state = State::Comment;
        } else if (!lineEnd && !isBlank(c)) {
          key = c;
          state = State::Key;
        }
        break;
      case State::Key:
        if (lineEnd) {
          key.clear();
          state = State::PreKey;
        } else if (c == '=') {
          state = State::PreValue;
        } else {
          key += c;
        }
        break;
      case State::PreValue:
      case State::Value:
        if (lineEnd) {
          value.resize(kept);
          assign();
          state = State::PreKey;
        } else if (c == '\\') {
          state = State::Escape;
        } else if (state == State::PreValue && c == '\'') {
          state = State::Single;
        } else if (state == State::PreValue && c == '"') {
          state = State::Double;
        } else if (state == State::Value || !isBlank(c)) {
          value += c;
          if (!isBlank(c)) kept = value.size();
          state = State::Value;
        }
        break;
      case State::Escape:
        if (!lineEnd) {
          value += c;
          kept = value.size();
        }
        state = State::Value;
        break;
      case State::Single:
        if (c == '\'') {
          kept = value.size();
          state = State::PreValue;
        } else {
          value += c;
        }
        break;
      case State::Double:
        if (c == '"') {
          kept = value.size();
          state = State::PreValue;
        } else if (c == '\\') {
          state = State::DoubleEscape;
        } else {
          value += c;
        }
        break;
      case State::DoubleEscape:
        if (c == '"' || c == '\\' || c == '`' || c == '$') {
          value += c;
        } else if (!lineEnd) {
          value += '\\';
          value += c;
        }
        state = State::Double;
        break;
      case State::Comment:
        if (lineEnd) state = State::PreKey;
        break;
    }
  }
  return environment;
}

void addReadWritePaths(std::string_view unitText, std::vector<std::filesystem::path>& paths) {
  constexpr std::string_view kKey = "ReadWritePaths=";
  std::size_t at = 0;
  while (at < unitText.size()) {
    std::size_t end = unitText.find('\n', at);
    if (end == std::string_view::npos) end = unitText.size();
    std::string_view line = unitText.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) paths.clear();
    while (!line.empty()) {
      const std::size_t start = line.find_first_not_of(" \t\r");
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      std::string_view word = line.substr(0, line.find_first_of(" \t\r"));
      line.remove_prefix(word.size());
      while (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
      if (!word.empty()) paths.emplace_back(std::string(word));
    }
  }
}

std::optional<std::filesystem::path> unitHostPath(std::string_view text,
                                                  const UnitEnvironment& environment) {
  std::string rest(text);
  std::filesystem::path base = "/";
  if (!isHostStylePath(text)) {
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
      const auto drive = environment.find(std::string("GLM_DRIVE_") + letter);
      if (drive == environment.end() || drive->second.empty()) return std::nullopt;
      base /= drive->second;
      rest.erase(0, 2);
    }
    std::replace(rest.begin(), rest.end(), '\\', '/');
  }
  rest.erase(0, rest.find_first_not_of('/') == std::string::npos ? rest.size()
                                                                 : rest.find_first_not_of('/'));
  std::filesystem::path path = (base / rest).lexically_normal();
  if (path.filename().empty() && path.has_parent_path() && path != path.root_path()) {
    path = path.parent_path();
  }
  return path;
}

bool isWritableUnder(const std::filesystem::path& path,
                     const std::vector<std::filesystem::path>& writable) {
  return std::any_of(writable.begin(), writable.end(), [&](const std::filesystem::path& place) {
    const std::filesystem::path relative = path.lexically_relative(place);
    return !relative.empty() && *relative.begin() != "..";
  });
}

std::vector<std::string> sandboxNotes(const std::filesystem::path& environmentFile,
                                      const std::vector<BoardPath>& paths,
                                      const std::vector<std::filesystem::path>& writable) {
  const std::string unit = "glimber@" + environmentFile.stem().string();
  std::string places;
  for (const std::filesystem::path& place : writable) {
    places += (places.empty() ? "" : " ") + place.string();
  }
  std::vector<std::string> notes;
  for (const BoardPath& board : paths) {
    if (isWritableUnder(board.path, writable)) continue;
    const bool home = isWritableUnder(board.path, {"/home", "/root", "/run/user"});
    notes.push_back(environmentFile.string() + ": " + board.what + " " + board.path.string() +
                    " lies outside " + (places.empty() ? "every path" : places) + ", which " +
                    unit + ".service may write: add ReadWritePaths=" + board.path.string() +
                    (home ? " with ProtectHome=tmpfs and BindPaths=" + board.path.string() : "") +
                    " in a drop-in (systemctl edit " + unit + ")");
  }
  return notes;
}

std::vector<std::string> unitSandboxNotes(const UnitDirectories& directories,
                                          const std::string& installDir) {
  std::filesystem::path installHost;
  try {
    installHost = toHostPath(installDir.empty() ? "." : installDir);
  } catch (const RunTimeError&) {
    return {};
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(installHost, ec)) return {};
  std::optional<std::string> destination;
  try {
    destination = readGlimberConfig(installDir + "GLIMBER.CFG").destinationPath;
  } catch (const GlimberFailure&) {
    // --check reports the configuration; GLM and the drives are still looked at.
  }

  std::vector<std::string> notes;
  for (const std::filesystem::path& file : filesIn(directories.environments, ".conf")) {
    const UnitEnvironment environment = parseEnvironmentFile(readWhole(file));
    const auto glm = environment.find("GLM");
    if (glm == environment.end()) continue;
    const std::optional<std::filesystem::path> glmHost = unitHostPath(glm->second, environment);
    if (!glmHost || !std::filesystem::equivalent(resolveLetterCase(*glmHost), installHost, ec)) {
      continue;
    }
    std::vector<BoardPath> paths = {{"GLM", asMounted(*glmHost)}};
    for (const auto& [key, value] : environment) {
      if (key.size() == 11 && key.rfind("GLM_DRIVE_", 0) == 0 && !value.empty()) {
        paths.push_back({key, asMounted(std::filesystem::path("/") / value)});
      }
    }
    if (destination && !destination->empty()) {
      if (const auto host = unitHostPath(cp437ToUtf8(*destination), environment)) {
        paths.push_back({"the destination", asMounted(*host)});
      }
    }
    const std::vector<std::string> found =
        sandboxNotes(file, paths, unitWritablePaths(directories.systemd, file.stem().string()));
    notes.insert(notes.end(), found.begin(), found.end());
  }
  return notes;
}

void refuseReadOnlyFileSystem(const std::filesystem::path& directory) {
  if (::access(directory.c_str(), W_OK) != 0 && errno == EROFS) raiseHostError(EROFS, directory);
}

std::string readOnlyHint(const std::filesystem::path& path) {
  return std::string("the file system is read-only there; glimber@.service may write only below ") +
         kUnitWritablePath + ": for a board elsewhere add ReadWritePaths=" + path.string() +
         " in a drop-in (systemctl edit glimber@BOARD)";
}

}  // namespace glim
