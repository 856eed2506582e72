// The browser's entry: the window is made, and the page's events drive it
// from here on; the program stays when main returns.
#include "web/Form1.h"

int main()
{
    Form1 = new TForm1();
    return 0;
}
