#pragma once

#include "ui/shell/list_keys.h"

#include "core/catalog/lookup_screen.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <QString>

#include <functional>

class QTableWidget;

namespace ui {

// Browse lists search by typing with a longer pause than the rest of the program.
inline constexpr qint64 kBrowseSearchIntervalMs = 5500;

// The names of the lookup's name list, for the browse list. Names are converted as they are drawn,
// so a list of any size costs nothing to show.
class LookupNamesModel : public QAbstractListModel {
public:
  explicit LookupNamesModel(const core::catalog::VxLook &screen, QObject *parent = nullptr);
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  // After the screen rebuilt its list.
  void reload();

private:
  const core::catalog::VxLook &screen_;
};

// The name browse list: a small window inside the lookup, titled with the search kind, over the
// names of the name list. The screen's details follow the highlight (`moved`); typing searches in
// capitals; Enter, Escape, the close box and the right mouse button close it.
class LookupBrowse : public QDialog {
  Q_OBJECT

public:
  LookupBrowse(core::catalog::VxLook &screen, std::function<void()> moved, QWidget *parent);

  QListView *list() const { return list_; }
  void reload();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void showCurrent();

  core::catalog::VxLook &screen_;
  std::function<void()> moved_;
  LookupNamesModel *model_;
  QListView *list_;
  TypeAhead typing_{kBrowseSearchIntervalMs, true};
  bool settling_ = false;
};

// "Pricing": the price list of the plant, read-only, with its three columns. Typing searches the
// sizes; Enter, Escape and the right mouse button close it.
class LookupPricing : public QDialog {
  Q_OBJECT

public:
  LookupPricing(const core::catalog::VxLook &screen, QWidget *parent);
  QTableWidget *table() const { return table_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  const core::catalog::VxLook &screen_;
  QTableWidget *table_;
  TypeAhead typing_{kBrowseSearchIntervalMs, true};
};

} // namespace ui
