/*
 * Builds the about box: the window's icon at 64 by 64 beside the about text, with an OK button
 * that accepts the dialog.
 */
#include "app/qt/qt_about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/dialog/strings.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(str::AboutTitle));

    auto* icon = new QLabel(this);
    icon->setPixmap(windowIcon().pixmap(64, 64));
    auto* text = new QLabel(QString::fromUtf8(str::AboutText), this);
    // Plain text, so nothing in the about text is read as markup.
    text->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(buttons);
    // Fixed to the layout's preferred size, so the box cannot be resized.
    setFixedSize(sizeHint());
}
