// The program's resources: dialog templates, strings, the bitmap, the icon and the
// version. Ids are in res/resource.h.
#pragma once

#include "platform/ui/DialogBuilder.h"
#include "platform/ui/DialogTemplate.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <string>

namespace res {

// The dialog template with this id; nullptr when there is none.
const platform::ui::DialogTemplate* FindDialog(int id);
// The template with this id, which must exist.
const platform::ui::DialogTemplate& Dialog(int id);

// The string with this id; empty when there is none.
std::string LoadString(int id);

// Bitmap 131 (55 x 40 pixels, 24 bits per pixel); a null image for other ids.
QImage BitmapImage(int id);
// The bitmap ready for the screen; a null pixmap for other ids.
QPixmap LoadBitmap(int id);
// Icon 130 (32 x 32 pixels, with the larger sizes desktops ask for); a null icon otherwise.
QIcon LoadIcon(int id);
// The icon's picture at any square size.
QImage RenderIcon(int size);

// What the dialog builder needs to find the pictures.
platform::ui::DialogResources DialogResources();

} // namespace res
