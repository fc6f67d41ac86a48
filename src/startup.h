#ifndef STARTUP_H
#define STARTUP_H

class QWidget;

// Steps of the program's start that tests also run on their own.

// Registers the compiled-in DejaVu Sans and makes it the application font at 12 pixels.
// Returns false, changing nothing, when the font cannot be registered.
bool installInterfaceFont();

// Centres the window's client area in the available area of the primary screen, without
// clamping: on a screen smaller than the window it may start above or left of the area.
// Does nothing when there is no primary screen.
void centreOnPrimaryScreen(QWidget &window);

#endif // STARTUP_H
