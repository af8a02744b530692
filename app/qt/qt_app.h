#pragma once
// The application object: runs the main window modally; the process ends when
// it closes.

#include <QStringList>

#include <string>
#include <vector>

class QCoreApplication;

class CTessarinApp {
public:
    // Names the application for the desktop (its desktop entry's id), makes
    // Qt use its own file dialogs on every desktop and loads Qt's Japanese
    // texts for them and the other standard dialogs.
    static void InitApplication(QCoreApplication& application);
    // Builds the main window, puts the files named on the command line into
    // its attached-file list, runs it until it closes and returns false: there
    // is nothing more to run.
    bool InitInstance();
};

// The files named on the command line after the program (a file manager
// passes those it opens with the program), as absolute UTF-8 paths against the
// working directory.
std::vector<std::string> commandLineFiles(const QStringList& arguments);
