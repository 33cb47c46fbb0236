#pragma once

#include "core/app/startup.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

namespace shell_testing {

// A small catalog of every table the shell reads, written with the engine into `folder`:
// offices R1 (Florida, Georgia: plants 1 to 4), R2 (Oregon: plants 1 and 5) and R3 (Nevada: none).
// Plant 1 has kind B and C names, plant 2 kinds B and I, plant 3 only kind I, plant 4 a name in small
// letters; plant 3's common name is "No Common Name".
void writeCatalog(const std::string &folder);

// Views that record what start-up showed and answer the state selection from a script.
class FakeViews : public core::shell::ShellViews {
public:
  std::vector<std::string> chooseStates; // one answer per state selection; "" leaves without a state
  std::vector<std::string> offered;      // the initial choice of each state selection
  std::vector<std::string> shown;        // what was shown, in order
  std::string helpFolder = "unset";

  void setHelpFolder(const std::string &folder) override { helpFolder = folder; }
  void paintStartupPanel() override { shown.push_back("panel"); }
  void showCatalogNotice(core::shell::VxCat &screen) override {
    shown.push_back("VX_CAT");
    screen.pressOk();
  }
  void showStateSelection(core::shell::VxRso &screen) override;
  void installMenu() override { shown.push_back("menu"); }
};

// A program folder, a catalog folder and a client data folder under one temporary folder.
struct Installation {
  testing_support::TempDir root;
  std::string home = root.folder() + "home/";
  std::string catalog = root.folder() + "catalog/";
  std::string clients = root.folder() + "clients/";
  Installation();
  core::shell::StartPaths paths() const { return {home, catalog, clients}; }
};

} // namespace shell_testing
