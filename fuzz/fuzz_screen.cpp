// Arbitrary sequences of console operations on the cell model: no crash, the cursor always on the
// screen, every cell's colours in range, and refused positions or colours only as error 5.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/run_time_error.h"
#include "console/screen.h"

using glim::Screen;

// Each round takes one operation byte and then that operation's arguments from the input, runs it
// on the same Screen, and tests the cursor whether or not the operation was refused. Cell colours
// are tested once, after the last operation.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Screen screen;
  std::size_t i = 0;
  // Past the end of the input it gives 0, so an operation cut short still runs: a lone byte 1
  // becomes locate(-100, -100).
  auto next = [&]() -> int { return i < size ? data[i++] : 0; };
  while (i < size) {
    int op = next() % 7;
    try {
      switch (op) {
        case 0: {
          int length = next();
          std::string text;
          for (int k = 0; k < length && i < size; ++k) text += static_cast<char>(next());
          screen.write(text);
          break;
        }
        case 1:
          // A byte less 100 spans -100 to 155, so positions beyond both edges come up.
          screen.locate(next() - 100, next() - 100);
          break;
        case 2:
          screen.setColor(next() - 100, next() - 100);
          break;
        case 3:
          // Through int8_t the count runs from -896 to 889, so negative counts are tried too.
          screen.writeSpaces(static_cast<std::int8_t>(next()) * 7);
          break;
        case 4:
          screen.newLine();
          break;
        case 5:
          screen.clearScreen();
          break;
        default:
          screen.locate(std::nullopt, next() % 90);
      }
    } catch (const glim::RunTimeError& e) {
      if (e.code() != glim::kIllegalFunctionCall) std::abort();
    }
    const auto& cursor = screen.cursor();
    if (cursor.row < 1 || cursor.row > Screen::kRows || cursor.column < 1 ||
        cursor.column > Screen::kColumns)
      std::abort();
  }
  for (int r = 1; r <= Screen::kRows; ++r)
    for (int c = 1; c <= Screen::kColumns; ++c)
      if (screen.cell(r, c).fg > 15 || screen.cell(r, c).bg > 7) std::abort();
  return 0;
}
