// The baseline of the Upvex benchmark's start-up figures: a program that links only Qt
// Widgets, makes its QApplication, processes pending events once and ends.
#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::processEvents();
  return 0;
}
