#include "plain_output_backend.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "terminal_text.h"

namespace glim {
namespace {

// Nothing is drawn or waited for; the last screen is printed as plain lines at the end.
class PlainOutputBackend final : public Backend {
 public:
  void present(const Screen&) override {}
  std::optional<KeyPress> pollKey() override { return std::nullopt; }
  KeyPress waitKey() override { throw InputClosed{}; }
  void suspend() override {}
  void tone(int, int) override {}
  void sleepTicks(int) override {}
  std::int64_t nowMilliseconds() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void shutdown(const Screen& screen, bool) override {
    if (done_) return;
    done_ = true;
    // Printed whether or not the screen was to stay visible: a log is the only record.
    std::string text = screenText(screen, nullptr);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

 private:
  bool done_ = false;
};

}  // namespace

std::unique_ptr<Backend> openPlainOutputBackend() { return std::make_unique<PlainOutputBackend>(); }

}  // namespace glim
