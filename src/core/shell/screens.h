#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core::shell {

// The names of the screens the menu's rules look at.
inline constexpr std::string_view VX_LOOK = "VX_LOOK";
inline constexpr std::string_view AP_CLIS = "AP_CLIS";
inline constexpr std::string_view AP_BUIL = "AP_BUIL";
inline constexpr std::string_view REPORT = "REPORT";

// The modal screens open at this moment, innermost last. Every screen registers itself for as long
// as it is open (ScreenStack::Scope), so that the menu can tell which exist and which is on top.
class ScreenStack {
public:
  struct Screen {
    std::string name;
    // What Exit does to the screen when it is on top: what its Escape does.
    std::function<void()> escape;
    // Called when the lookup options change while the screen is open (the lookup rebuilds its list).
    std::function<void()> searchOptionsChanged;
  };

  // Registers a screen from construction to destruction.
  class Scope {
  public:
    Scope(ScreenStack &stack, Screen screen) : stack_(stack) { stack_.push(std::move(screen)); }
    ~Scope() { stack_.pop(); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

  private:
    ScreenStack &stack_;
  };

  void push(Screen screen);
  void pop();

  bool empty() const { return screens_.empty(); }
  std::size_t depth() const { return screens_.size(); }
  bool exists(std::string_view name) const;
  bool onTop(std::string_view name) const;
  Screen *top() { return screens_.empty() ? nullptr : &screens_.back(); }
  const std::vector<Screen> &screens() const { return screens_; }

  // Told after every push and pop, so that a view can bring its menu up to date.
  std::function<void()> changed;

private:
  std::vector<Screen> screens_;
};

} // namespace core::shell
