#pragma once

#include <algorithm>

namespace core::shell {

struct MainWindowSize {
  int minWidth, minHeight;
  int width, height; // in the normal state
};

// The main window takes the width of a maximised window as its minimum. A tall screen gives a
// window just short of the maximised height; a short one keeps the window at least 421 pixels high.
inline MainWindowSize mainWindowSize(int maximisedWidth, int maximisedHeight) {
  constexpr int kMinHeight = 421;
  if (maximisedHeight > 480) return {maximisedWidth, kMinHeight, maximisedWidth, maximisedHeight - 4};
  const int h = std::max(maximisedHeight, kMinHeight);
  return {maximisedWidth, h, maximisedWidth, h};
}

} // namespace core::shell
