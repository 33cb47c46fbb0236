#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// A modal pop-up list: Enter or a double click chooses the item under the cursor, Escape closes the
// list without a choice; typing moves to the next item that begins with the letters typed. Returns
// the index chosen, or -1.
int showPickList(QWidget *parent, const QString &title, const QStringList &items);

} // namespace ui
