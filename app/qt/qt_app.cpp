/*
 * Sets the process-wide application name, desktop id and dialog choices, then runs the main window
 * with the files given on the command line.
 */
#include "app/qt/qt_app.h"

#include <QDir>
#include <QGuiApplication>

#include "app/dialog/strings.h"
#include "app/qt/qt_main_window.h"
#include "app/qt/qt_translations.h"

void CTessarinApp::InitApplication(QCoreApplication& application) {
    QCoreApplication::setApplicationName(QString::fromUtf8(str::AppName));
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSARIN_APP_ID));
    // A desktop's own file dialog (GTK's under GNOME) would ignore Qt's
    // Japanese texts and the key dialogs' default file name.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    installQtJapanese(application);
}

bool CTessarinApp::InitInstance() {
    TessarinWindow window;
    std::vector<std::string> files = commandLineFiles(QCoreApplication::arguments());
    // Only when files were named, so a bare start leaves the attached-file list as the window
    // built it.
    if (!files.empty()) window.dialog().OnDropAttached(files);
    window.exec();
    return false;
}

std::vector<std::string> commandLineFiles(const QStringList& arguments) {
    std::vector<std::string> files;
    // Starts at 1 to skip the program's own name; each relative path is resolved against the
    // working directory and cleaned, so "a/../b" becomes "b" under it.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.push_back(QDir::cleanPath(QDir::current().absoluteFilePath(arguments[i])).toStdString());
    return files;
}
