#pragma once

#include "ui/shell/list_keys.h"

#include "core/clients/clis_screen.h"

#include <QDialog>
#include <QString>

#include <functional>

class QTableWidget;

namespace ui {

// "CLIENT LIST" and "CLAIM LIST": a read-only browse over the screen's open list. Every row the
// cursor reaches is loaded into the screen behind it (`moved` lets the screen redraw); typing
// searches incrementally; Enter, Escape and the right mouse button close it.
class BrowseWindow : public QDialog {

public:
  BrowseWindow(core::clients::ClisScreen &screen, std::function<void()> moved, QWidget *parent);

  QTableWidget *table() const { return table_; }
  // The typed text the incremental search is at.
  const QString &typed() const { return typing_.typed(); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void typeAhead(const QString &characters);
  void showCurrent();

  core::clients::ClisScreen &screen_;
  std::function<void()> moved_;
  QTableWidget *table_;
  TypeAhead typing_{1750, false}; // the keyboard search's interval outside the lookup
  bool settling_ = false;
};

} // namespace ui
