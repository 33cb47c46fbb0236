#pragma once

#include <array>

namespace core::shell {

// `VX_CAT`, the notice about the catalog's prices that every user sees once per start.
struct VxCat {
  // The six labels of the notice.
  static const std::array<const char *, 6> &lines();
  static constexpr const char *okHint = "Exit this screen.";
  bool closed = false;
  void pressOk() { closed = true; }
};

} // namespace core::shell
