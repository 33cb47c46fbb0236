#pragma once

#include "core/maintenance/backup.h"
#include "core/app/startup.h"
#include "ui/shell/app_context.h"

#include <QObject>

#include <memory>

namespace ui {

class MainWindow;
class MenuView;
class QtUi;

// The desktop program put together: main window, Ui, menu bar, function keys and status hints over
// the start-up and menu models.
class Program : public QObject, private core::shell::ShellViews {
public:
  explicit Program(core::shell::StartPaths paths);
  ~Program() override;

  // The per-user folders of this platform and the catalog installed beside the program.
  static core::shell::StartPaths defaultPaths();

  // Every start-up step up to the main loop.
  core::shell::StartResult start();
  // The main loop, then the way out. Returns the exit code.
  int run();

  MainWindow &window() { return *window_; }
  QtUi &ui() { return *ui_; }
  MenuView &menu() { return *menu_; }
  core::shell::Shell &shell() { return *shell_; }
  AppContext &context() { return *context_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void setHelpFolder(const std::string &folder) override;
  void paintStartupPanel() override;
  void showCatalogNotice(core::shell::VxCat &screen) override;
  void showStateSelection(core::shell::VxRso &screen) override;
  void installMenu() override;
  void functionKey(int number);
  bool enterClientFolder();

  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<QtUi> ui_;
  std::unique_ptr<core::shell::Shell> shell_;
  std::unique_ptr<MenuView> menu_;
  std::unique_ptr<AppContext> context_;
  std::unique_ptr<core::maintenance::ClientFolderLock> folderLock_;
  bool ended_ = false;
};

} // namespace ui
