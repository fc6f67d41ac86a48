#ifndef APPEARANCE_H
#define APPEARANCE_H

class QApplication;

// The light/dark choice, the only thing Pellidor remembers between runs. It lives in the
// per-user settings store (organization "Marvent", application "Pellidor", key "darkMode")
// and is read from there at most once per run; afterwards a copy in memory answers.

// True when the dark appearance is in force. The first call of a run reads the store.
bool isDarkMode();

// Makes `dark` the appearance in force and writes it to the store at once.
void setDarkMode(bool dark);

// Installs the application-wide style sheet of the appearance in force, then its palette:
// the fixed dark palette, or the light style's own standard palette.
void applyApplicationStyle(QApplication &app);

#endif // APPEARANCE_H
