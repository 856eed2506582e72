// The browser's entry: the window is made, and the page's events drive it
// from here on. main ends, the program does not.
#include "web/Form1.h"

#include <emscripten/emscripten.h>

int main()
{
    Form1 = new TForm1();
    emscripten_exit_with_live_runtime();
}
