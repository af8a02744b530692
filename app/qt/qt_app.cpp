#include "app/qt/qt_app.h"

#include "app/qt/qt_main_window.h"

bool CTessarinApp::InitInstance() {
    TessarinWindow window;
    m_pMainWnd = &window;
    window.exec();
    m_pMainWnd = nullptr;
    return false;
}
