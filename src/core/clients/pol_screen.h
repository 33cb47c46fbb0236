#pragma once

#include "core/shell/ui.h"

#include <functional>
#include <string>

// `AP_POL`, "Verify Policy Information": an imported client needs a policy number, and this small
// dialog can only be left with one.
namespace core::clients {

enum class PolControl { txtPolicy, cmgChoice9 };
const char *controlName(PolControl c);

class PolScreen {
public:
  static constexpr std::size_t kPolicyWidth = 14;

  PolScreen(std::string &imppolicy, Ui &ui);

  std::string title() const { return "Verify Policy Information"; }
  std::string hint(PolControl c) const { return c == PolControl::cmgChoice9 ? "Exit this screen." : std::string(); }
  std::string caption() const { return caption_; } // of the button: "Save", "OK" once a policy is in
  std::string text() const;                        // the policy box, without trailing blanks

  // Typing in the box: false when the text is longer than the field.
  bool setText(std::string_view typed);
  void leave();
  // The button, or Escape. Refuses an empty policy; otherwise the dialog closes.
  void press();
  bool closed() const { return closed_; }
  // Where the focus must go after a refusal; taken once.
  bool takeFocusToPolicy();

private:
  std::string &policy_;
  Ui &ui_;
  std::string typed_;
  std::string caption_ = "Save";
  bool closed_ = false, focusBack_ = false;
};

// Runs the dialog over `imppolicy` through `show`, which returns once it is closed.
void ap_pol(std::string &imppolicy, Ui &ui, const std::function<void(PolScreen &)> &show);

} // namespace core::clients
