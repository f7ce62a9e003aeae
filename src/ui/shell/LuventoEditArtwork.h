#pragma once
// The editor's own artwork, drawn with QPainter: the tree's images, the toolbar icons,
// the menu logo; and the product picture kept as a resource.
#include <QIcon>
#include <QPixmap>

#include <vector>

class CLuventoEditArtwork {
 public:
  // The eight 16 x 16 tree images of bitmaps 131 to 138, in that order: project,
  // project selected, installation, installation selected, then four spares.
  static std::vector<QPixmap> TreeImages();
  // The toolbar and menu icon of a command; a null icon for commands without one.
  static QIcon CommandIcon(unsigned id);
  // The 23 x 23 logo on the menu stripe.
  static QPixmap MenuLogo();
  // The product picture of the start view (bitmap 147); null when it cannot be loaded.
  static QPixmap ProductPicture();
  // The application icon, the product picture's box, in every size from 16 to 256.
  static QIcon ApplicationIcon();
};
