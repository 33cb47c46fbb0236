/*
 * Opens the About box through the program's menu and checks its title and text. The box is modal,
 * so a timer started beforehand copies what it shows and accepts it while the menu command is
 * still waiting.
 */
#include "build_info.h"
#include "core/app/menu.h"
#include "support/temp_dir.h"
#include "ui/app/program.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Help, About through the program's own menu: the build's version and the folders in use, so a
// user can tell support which version runs and where the data is.
TEST(AboutBox, HelpAboutShowsTheVersionAndTheFoldersInUse) {
  testing_support::TempDir dir;
  ui::Program program({dir.folder() + "home/", dir.folder() + "catalog/", dir.folder() + "clients/"});
  core::shell::Globals &g = program.shell().globals();
  // These differ from the folders the program was started with, so the text must come from the
  // globals as they stand when the box opens.
  g.g_data1 = "/srv/nursery/catalog/";
  g.g_data2 = "/srv/nursery/clients/";
  g.g_home = dir.folder() + "home/";

  QString title, text;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // Until the right box is up, a tick does nothing and the next one looks again 20 ms later.
    if (!box || box->objectName() != "about") return;
    title = box->windowTitle();
    text = box->text();
    box->accept();
  });
  answer.start();
  program.shell().menu().choose(core::shell::Command::about);

  EXPECT_EQ(title, "About");
  // value() gives an empty string for a missing line, so a short text fails the checks instead of
  // stopping the run.
  const QStringList lines = text.split('\n');
  EXPECT_EQ(lines.value(0), "Loamwise Software for TALMA 2008 Insurance Program");
  EXPECT_EQ(lines.value(1), QString("Version %1 (%2)").arg(appraisal::kVersion, appraisal::kReleaseDate));
  EXPECT_TRUE(lines.contains("Catalog folder: /srv/nursery/catalog/")) << text.toStdString();
  EXPECT_TRUE(lines.contains("Client data folder: /srv/nursery/clients/")) << text.toStdString();
  EXPECT_TRUE(lines.contains(QString::fromStdString("Settings folder: " + g.g_home))) << text.toStdString();
}

} // namespace
