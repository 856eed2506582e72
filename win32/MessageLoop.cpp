#include "win32/MessageLoop.h"

#include "win32/Form1.h"

int RunMessageLoop(TForm1 &form)
{
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
            if (form.TranslateShortcut(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // A tick only when no message is waiting, as WM_TIMER would be;
        // then the messages it caused before the next one.
        if (form.Pacer().RunDue())
            continue;
        form.Idle();
        HANDLE due = form.Pacer().Handle();
        MsgWaitForMultipleObjectsEx(1, &due, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
