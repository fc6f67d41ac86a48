#ifndef STARTUP_H
#define STARTUP_H

class QApplication;
class QWidget;

// The program's start, between creating the application object and building the window. The
// program and the tests run these same functions.

// Gives the application what every window relies on, in this order: its version, its window
// icon, the interface font, the Fusion style, and the saved appearance's sheet and palette.
// Everything here must be in force before the main window is built: the window measures its
// captions in the fonts of that moment.
void prepareApplication(QApplication &app);

// Registers the compiled-in DejaVu Sans and makes it the application font at 12 pixels.
// Returns false, changing nothing, when the font cannot be registered.
bool installInterfaceFont();

// Centres the window's client area in the available area of the primary screen, without
// clamping: on a screen smaller than the window it may start above or left of the area.
// Does nothing when there is no primary screen.
void centreOnPrimaryScreen(QWidget &window);

#endif // STARTUP_H
