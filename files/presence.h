#pragma once

#include <filesystem>

namespace glim {

// Whether anything stands under `path`: a link counts as itself, whatever it points to. An error
// other than "not found" raises its mapped RunTimeError.
bool isPresent(const std::filesystem::path& path);

// The same where an error can only mean that nothing is there to use: false.
bool isPresentQuietly(const std::filesystem::path& path);

}  // namespace glim
