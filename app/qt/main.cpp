#include <QApplication>

#include "app/qt/qt_app.h"
#include "app/dialog/strings.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(str::AppName));
    CTessarinApp app;
    app.InitInstance();
    return 0;
}
