/*
 * Composes the About text from the build constants, the folders in the globals and the Qt
 * versions, and shows it in a modal message box.
 */
#include "ui/shell/about_box.h"

#include "build_info.h"
#include "ui/shell/pictures.h"
#include "ui/shell/qt_text.h"

#include <QDir>
#include <QMessageBox>

namespace ui {

namespace {

// An empty path reads "(none)"; on Windows, C:/data reads C:\data.
QString folderText(const std::string &folder) {
  return folder.empty() ? QString("(none)") : QDir::toNativeSeparators(pathToQt(folder));
}

} // namespace

QString aboutText(const core::shell::Globals &g) {
  // One arg() call fills the seven places together, so a "%1" inside a folder name stays as it is;
  // chained calls would replace it.
  return QString("Loamwise Software for TALMA 2008 Insurance Program\n"
                 "Version %1 (%2)\n\n"
                 "Loamwise Software\nTalma Agency\n2008 Nursery Crop Insurance Program\n\n"
                 "Catalog folder: %3\nClient data folder: %4\nSettings folder: %5\n\n"
                 "Built with Qt %6, running on Qt %7.")
      .arg(appraisal::kVersion, appraisal::kReleaseDate, folderText(g.g_data1), folderText(g.g_data2),
           folderText(g.g_home), QT_VERSION_STR, qVersion());
}

void showAboutBox(QWidget *parent, const core::shell::Globals &g) {
  QMessageBox box(QMessageBox::NoIcon, "About", aboutText(g), QMessageBox::Ok, parent);
  box.setObjectName("about");
  // Keeps a folder name that looks like markup from being rendered as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setIconPixmap(treeIcon().pixmap(64, 64));
  box.exec();
}

} // namespace ui
