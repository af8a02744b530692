#include "app/qt/qt_app.h"

#include <QGuiApplication>

#include "app/dialog/strings.h"
#include "app/qt/qt_main_window.h"
#include "app/qt/qt_translations.h"

void CTessarinApp::InitApplication(QCoreApplication& application) {
    QCoreApplication::setApplicationName(QString::fromUtf8(str::AppName));
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSARIN_APP_ID));
    installQtJapanese(application);
}

bool CTessarinApp::InitInstance() {
    TessarinWindow window;
    window.exec();
    return false;
}
