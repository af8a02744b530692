#pragma once
// The application object: runs the main window modally; the process ends when
// it closes.

class QCoreApplication;

class CTessarinApp {
public:
    // Names the application for the desktop (its desktop entry's id) and
    // loads Qt's Japanese texts for the standard dialogs.
    static void InitApplication(QCoreApplication& application);
    // Builds the main window, runs it until it closes and returns false: there
    // is nothing more to run.
    bool InitInstance();
};
