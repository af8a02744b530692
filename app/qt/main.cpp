#include <QApplication>

#include "app/files/interrupt_cleanup.h"
#include "app/files/output_file.h"
#include "app/qt/qt_app.h"

int main(int argc, char** argv) {
    // A pipe whose reader has gone makes a write fail, reported as such, instead
    // of ending the program with the keys not yet saved.
    ignoreBrokenPipeSignal();
    // SIGINT, SIGTERM and SIGHUP remove the temporary files of the outputs in flight.
    removeTemporariesOnInterrupt();
    QApplication application(argc, argv);
    CTessarinApp::InitApplication(application);
    CTessarinApp app;
    app.InitInstance();
    return 0;
}
