#pragma once
// The about box: the application's icon, name and what it does, and OK.

#include <QDialog>

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent);
};
