#pragma once

#include <memory>

#include "backend.h"

namespace glim {

// For output that is no terminal (a program that needs no keyboard): pauses are skipped and
// the last screen's text rows are printed as plain lines at the end.
std::unique_ptr<Backend> openPlainOutputBackend();

}  // namespace glim
