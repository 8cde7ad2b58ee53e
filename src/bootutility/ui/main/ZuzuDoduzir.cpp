// The program: one application object whose start-up runs the main window modally; the
// process ends through the application's exit.
#include <QApplication>

#include "bootutility/ui/FormatterApp.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    bootutility::ui::CFormatterApp app;
    app.InitInstance();
    return app.ExitInstance();
}
