#pragma once
// The application object: runs the main window modally; the process ends when
// it closes.

class QWidget;

class CTessarinApp {
public:
    // Builds the main window, runs it until it closes and returns false: there
    // is nothing more to run.
    bool InitInstance();

private:
    QWidget* m_pMainWnd = nullptr;  // the main window while it runs
};
