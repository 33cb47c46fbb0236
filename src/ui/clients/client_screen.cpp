/*
 * Opens the client screen and connects the core screen code to the program's windows, tables and
 * look-ups. Maintenance opens the client tables and passes them to runClientScreen(), which builds
 * the context from the open catalog; showClientScreen() then gives the core routine a callback
 * that puts up the dialog. The core code speaks to the user through a wrapper that first redraws
 * that dialog. Table errors end as an alert at either of the two outer levels.
 */
#include "ui/clients/client_screen.h"

#include "core/app/region.h"
#include "ui/clients/clis_dialog.h"
#include "ui/clients/copy_view.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_ui.h"

namespace ui {

namespace {

// The screen redraws before each message, so that the user reads it over the values it speaks of.
class RedrawingUi : public core::Ui {
public:
  explicit RedrawingUi(core::Ui &ui) : ui_(ui) {}
  // Empty except while a dialog is up, so a message raised before or after it is shown without a
  // redraw.
  std::function<void()> redraw;

  // The comma operator finishes the redraw before the message opens; calls that do not go through
  // before() are passed straight on.
  void alert(const std::string &text) override { before(), ui_.alert(text); }
  bool yesno(const std::string &text, bool defaultYes) override { return before(), ui_.yesno(text, defaultYes); }
  void notice(const std::string &text, int seconds) override { before(), ui_.notice(text, seconds); }
  void workNotice(const std::string &text) override { before(), ui_.workNotice(text); }
  void workDone() override { ui_.workDone(); }
  bool progress(const std::string &text, bool cancellable) override { return ui_.progress(text, cancellable); }
  void progressDone() override { ui_.progressDone(); }
  void status(const std::string &text) override { ui_.status(text); }
  std::string helpTopic() const override { return ui_.helpTopic(); }
  void setHelpTopic(const std::string &topic) override { ui_.setHelpTopic(topic); }
  void showHelp(const std::string &topic) override { ui_.showHelp(topic); }
  std::string locateFile(const std::string &prompt, const std::vector<std::string> &patterns) override {
    return ui_.locateFile(prompt, patterns);
  }
  std::string chooseFolder(const std::string &prompt) override { return ui_.chooseFolder(prompt); }
  int pickList(const std::string &title, const std::vector<std::string> &items) override {
    return before(), ui_.pickList(title, items);
  }
  std::string saveFile(const std::string &prompt, const std::string &proposed,
                       const std::vector<std::string> &patterns) override {
    return ui_.saveFile(prompt, proposed, patterns);
  }

private:
  void before() {
    if (redraw) redraw();
  }
  core::Ui &ui_;
};

} // namespace

core::clients::ClisResult showClientScreen(QWidget *parent, core::clients::ClisContext context, core::Ui &ui, bool lookup,
                                           const std::function<int(QDialog &)> &exec) {
  RedrawingUi screenUi(ui);
  return core::clients::ap_clisi(std::move(context), screenUi, lookup, [&](core::clients::ClisScreen &screen) {
    // The dialog gets the plain ui, while the model behind it speaks through the redrawing
    // wrapper.
    ClisDialog dialog(screen, ui, parent);
    screenUi.redraw = [&dialog] { dialog.refresh(); };
    if (exec) exec(dialog);
    else dialog.exec();
    // The lambda refers to the local dialog, so it is dropped before the dialog is destroyed; a
    // later message from ap_clisi would otherwise redraw a dead object.
    screenUi.redraw = nullptr;
  });
}

core::clients::ClisResult runClientScreen(AppContext &app, core::store::ClientTables tables, bool lookup) {
  core::shell::Globals &g = app.globals();
  // Stays at its default value when a table error cuts the run short, and is returned that way
  // after the alert.
  core::clients::ClisResult result;
  try {
    // Both references are locals of this block so that they last until the screen has returned;
    // the context is built from the objects they point to.
    auto vx_nstat = g.catalog->openReference("vx_nstat");
    auto causes = g.catalog->openReference("causes");
    core::clients::ClisContext context{tables,
                                       *vx_nstat,
                                       g.catalog->counties(),
                                       *causes,
                                       g.g_data2,
                                       [&g] { return g.g_state_ab; },
                                       [&g, &app](const std::string &ab) { core::shell::rso_scope(g, app.ui, ab); },
                                       {}, // the menu is installed by execScreen
                                       [&app, tables](const core::clients::ClientValues &client, const core::clients::ClaimValues &claim) {
                                         return runCopyList(app, tables, client, claim);
                                       }};
    result = showClientScreen(&app.window, std::move(context), app.ui, lookup, [&app](QDialog &dialog) {
      return execScreen(app, core::shell::AP_CLIS, dialog, true);
    });
  } catch (const tables::TableError &e) {
    app.ui.alert(e.what());
  }
  return result;
}

void runClientMaintenance(AppContext &app) {
  try {
    // Owns the tables handed to the screen, so it must live until runClientScreen() returns.
    core::store::ClientData data(app.globals().g_data2);
    core::store::reportRepairs(data, app.ui);
    runClientScreen(app, data.tables(), false);
  } catch (const tables::TableError &e) {
    // Reached when opening the data or reporting repairs fails; runClientScreen() handles the
    // table errors of its own run.
    app.ui.alert(e.what());
  }
}

} // namespace ui
