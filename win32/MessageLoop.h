// The program's one message loop: messages first, then the one timer tick
// that is due, if any, then sleep until either comes.
#pragma once

class TForm1;

// Runs until the window is gone; the exit code.
int RunMessageLoop(TForm1 &form);
