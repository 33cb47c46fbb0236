#include "ui/app/application.h"

#include <gtest/gtest.h>

// Widget tests run offscreen, under the program's own application object; the platform must be
// chosen before the application exists.
int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::AppraisalApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
