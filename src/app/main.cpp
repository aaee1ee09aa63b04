// Program start: the application object, its title and visual style, the main window, and the
// message loop until the window closes.
#include "app/AllocatorTuning.h"
#include "app/ErrorReporter.h"
#include "app/VisualStyle.h"
#include "app/frmMain.h"

int main(int argc, char *argv[]) {
  quillmark::tuneMemoryAllocator();
  // The window's places and fonts are given in pixels at 96 pixels per inch; they are not scaled
  // for the screen's pixel density.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  quillmark::TApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillmark"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));
  quillmark::applyVisualStyle(QStringLiteral("Quill Classic"));
  quillmark::TfrmMain frmMain;
  frmMain.show();
  return QApplication::exec();
}
