/*
 * Runs a small dialog on the caller's own string, which it holds by reference. Typing changes only
 * a separate copy; leaving the box or pressing the button writes that copy back, trimmed and then
 * blank-filled. A press closes the dialog only if the policy is not blank.
 */
#include "core/clients/pol_screen.h"

#include "tables/text.h"

namespace core::clients {
namespace text = tables::text;

const char *controlName(PolControl c) { return c == PolControl::txtPolicy ? "txtPolicy" : "cmgChoice9"; }

PolScreen::PolScreen(std::string &imppolicy, Ui &ui) : policy_(imppolicy), ui_(ui), typed_(text::trimRight(imppolicy)) {
  policy_ = text::pad(text::trim(policy_), kPolicyWidth);
  if (!text::trim(policy_).empty()) caption_ = "OK";
}

std::string PolScreen::text() const { return typed_; }

bool PolScreen::setText(std::string_view typed) {
  if (typed.size() > kPolicyWidth) return false;
  typed_ = std::string(typed);
  return true;
}

void PolScreen::leave() {
  policy_ = text::pad(text::trim(typed_), kPolicyWidth);
  typed_ = std::string(text::trimRight(policy_));
  if (!text::trim(policy_).empty()) caption_ = "OK";
}

void PolScreen::press() {
  // Takes over text still in the box, so a press counts even when the focus never left it.
  leave();
  if (text::trim(policy_).empty()) {
    ui_.alert("Please Fill in a Policy Number");
    focusBack_ = true;
    return;
  }
  closed_ = true;
}

bool PolScreen::takeFocusToPolicy() {
  const bool back = focusBack_;
  focusBack_ = false;
  return back;
}

void ap_pol(std::string &imppolicy, Ui &ui, const std::function<void(PolScreen &)> &show) {
  PolScreen dialog(imppolicy, ui);
  show(dialog);
}

} // namespace core::clients
