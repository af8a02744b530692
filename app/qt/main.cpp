#include <QApplication>

#include "app/qt/qt_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    CTessarinApp::InitApplication(application);
    CTessarinApp app;
    app.InitInstance();
    return 0;
}
