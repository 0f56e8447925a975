// Makes the Qt widget for one control of a template: push buttons, automatic radio
// buttons, group boxes, edits, static texts and pictures, progress bars.
#pragma once

#include "base/WinTypes.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/RadioButton.h"

#include <QPixmap>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform::ui {

// Where the builder gets the pictures that templates name.
struct DialogResources {
    std::function<QPixmap(int id)> bitmap;
};

// A new widget for item, child of parent. radioGroup is the automatic radio button group
// that is open: a radio button joins it, or starts a new one when it has WS_GROUP; any
// other control with WS_GROUP closes it.
QWidget* CreateControl(QWidget* parent, const DialogItemTemplate& item,
                       const DialogResources& resources,
                       std::shared_ptr<std::vector<AutoRadioButton*>>& radioGroup);

// The text a static control shows for a template text: without SS_NOPREFIX, "&&" shows
// as one '&' and a single '&' (the mnemonic mark) is not shown.
std::string StaticDisplayText(const std::string& text, DWORD style);

} // namespace platform::ui
