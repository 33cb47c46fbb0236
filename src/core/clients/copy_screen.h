#pragma once

#include <string>
#include <vector>

// `AP_COPY`, "Copy": the adjuster chooses whether only the plant names or also the line items go
// to the new claim, then OK or Cancel.
namespace core::clients {

enum class CopyControl { opgLb_detail3, cmdOK, cmdCancel }; // the two buttons of `cmgLb_choice4`
const char *controlName(CopyControl c);

class CopyScreen {
public:
  std::string title() const { return "Copy"; }
  std::string label() const { return "Level of Detail"; }
  std::vector<std::string> choices() const { return {"Plant Names Only", "Plant Names and Detail"}; }
  std::string hint(CopyControl c) const { return c == CopyControl::opgLb_detail3 ? std::string() : "Exit this screen."; }

  void choose(int index) { lb_detail = index == 1 ? 2 : 1; } // by position in choices()
  void press(CopyControl button) {
    lb_choice = button == CopyControl::cmdOK ? 1 : 2;
    closed_ = true;
  }
  bool closed() const { return closed_; }

  int lb_detail = 1; // 1 names only, 2 names and line items
  int lb_choice = 2; // 1 OK, 2 Cancel; a dialog closed any other way counts as Cancel

private:
  bool closed_ = false;
};

} // namespace core::clients
