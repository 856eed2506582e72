// Where the game's windows appear.
#pragma once

class QWidget;

// Centres a top-level window, frame included, on its screen. Where the
// window system places windows itself (Wayland), this changes nothing.
void CentreOnScreen(QWidget &window);
