#pragma once

// The favourite button btnFavorit: marks the current station as a favourite
// at once, or removes the mark after asking, and confirms either in the
// status popup, which the main window waits for.

class QWidget;

namespace tonvista {

// The button's click. mainWindow owns the question and the popup. A row
// that cannot be read or written keeps its mark, in the file and in
// CurrentStation, and the user is told so.
void ToggleFavourite(QWidget *mainWindow);

} // namespace tonvista
