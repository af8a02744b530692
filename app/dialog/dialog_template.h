#pragma once
// The main window's template: every control with its id, kind, caption and
// rectangle in dialog units, in tab order. Dialog units come from the dialog
// font: x = du * average character width / 4, y = du * line height / 8.

#include <span>

enum class ControlKind {
    DefaultButton,  // the push button that Enter clicks
    Button,
    Label,
    TextBox,  // single line, scrolls horizontally
    LogBox,   // multi-line, both scroll bars, no wrap, Enter inserts a line break
    Radio,
    GroupBox,
    ListBox,  // unsorted, vertical scroll bar always shown
    CheckBox,
};

struct DuRect {
    int x, y, width, height;
};

struct ControlDefinition {
    int id;  // 0 for labels and the group box
    ControlKind kind;
    const char* caption;  // UTF-8; "" for none
    DuRect rect;
};

struct DialogTemplate {
    const char* caption;
    int widthDu, heightDu;
    const char* fontFamily;
    int fontPointSize;
    std::span<const ControlDefinition> controls;
};

// The main window (dialog template 102 of the original resources).
const DialogTemplate& mainDialogTemplate();
