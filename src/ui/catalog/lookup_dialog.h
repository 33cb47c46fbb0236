#pragma once

#include "core/catalog/lookup_screen.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ui {

struct AppContext;
class BotanicalNameWidget;
class LookupBrowse;
class LookupPricing;

// The view of `VX_LOOK`: builds the controls under their own names, forwards focus, typing and
// buttons to the screen model and redraws from it. The name browse list and the "Pricing" window
// open when the model says so.
class LookupDialog : public QDialog {
  Q_OBJECT

public:
  using Control = core::catalog::VxLook::Control;

  LookupDialog(core::catalog::VxLook &screen, QWidget *parent = nullptr);
  ~LookupDialog() override;

  QWidget *widget(Control c) const;
  // The list windows while they are open, else null.
  LookupBrowse *browse() const;
  LookupPricing *pricing() const;

  // Escape presses the exit button.
  void reject() override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Alt and the exit button's hot key, while the button can be pressed.
  bool exitHotKey(QEvent *event) const;
  void showEvent(QShowEvent *event) override;

private:
  template <class W> W *add(Control c, W *w);
  QPushButton *button(Control c, const char *objectName, const QString &caption);
  QRadioButton *option(Control c, const char *objectName, const char *caption);
  void buildLayout();
  bool controlOf(QObject *w, Control *c) const;

  void press(Control c);
  void typed(Control c, const QString &text);
  // Runs what leaving the search entry or the filter panel does, if it is still to be done; true
  // when that opened the browse list.
  bool flushLeaves();
  void runBrowse();
  void runPricing();
  void moveFocusOn(Control from, int steps);
  // The menu changed the screen: close what the model closed, then redraw.
  void sync();
  void redraw();
  void finishIfClosed();

  core::catalog::VxLook &screen_;
  std::vector<std::pair<Control, QWidget *>> controls_;

  QLineEdit *search_ = nullptr;
  QPushButton *exit_ = nullptr;
  QWidget *filterPanel_ = nullptr;
  QComboBox *keyword_ = nullptr;
  QComboBox *cropType_ = nullptr;
  QLineEdit *containing_ = nullptr;

  std::array<BotanicalNameWidget *, 3> names_{};
  QListWidget *common_ = nullptr;
  QLineEdit *keywordName_ = nullptr;
  QLineEdit *ccode_ = nullptr;
  std::array<QCheckBox *, 3> marks_{};
  std::array<QLineEdit *, 4> zones_{}; // cont_req, cont_nreq, grnd_req, store_code

  QPointer<LookupBrowse> browse_;
  QPointer<LookupPricing> pricing_;
  std::int64_t namesShown_ = -1;
  bool redrawing_ = false;
  bool pendingSearch_ = false, pendingFilter_ = false;
  bool finished_ = false;
};

// File, Plant Lookup (no start) and the worksheet's Add Plant (the worksheet's current plant, 0 for
// none): runs `vx_looki` with this view as the screen `VX_LOOK` and returns the serial.
std::int64_t runPlantLookup(AppContext &app, std::optional<std::int64_t> start = std::nullopt);

} // namespace ui
