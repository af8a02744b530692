#include <QApplication>

#include "app/files/output_file.h"
#include "app/qt/qt_app.h"

int main(int argc, char** argv) {
    // A pipe whose reader has gone makes a write fail, reported as such, instead
    // of ending the program with the keys not yet saved.
    ignoreBrokenPipeSignal();
    QApplication application(argc, argv);
    CTessarinApp::InitApplication(application);
    CTessarinApp app;
    app.InitInstance();
    return 0;
}
