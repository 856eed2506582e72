/*
 * Maps Qt key codes to virtual-key codes: letters, digits and function keys by their offset within
 * a range, the remaining known keys one by one. The event overload hands on the key code alone,
 * which is why modifiers cannot change the result.
 */
#include "qt/KeyMap.h"

#include "game/SteeringKeys.h"
#include "midend/Controls.h"

#include <QKeyEvent>

// Windows' virtual-key codes: letters and digits are their ASCII codes,
// F1 is 0x70.
std::uint16_t ToVirtualKey(int qtKey)
{
    // Qt numbers A to Z without gaps, so Key_C, two past Key_A, gives 0x41 + 2 = 0x43.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<std::uint16_t>(0x41 + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<std::uint16_t>(0x30 + (qtKey - Qt::Key_0));
    // Key_F5 gives 0x70 + 4 = 0x74, and the range ends with F24 at 0x87.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(0x70 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_Space: return vkSpace;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
    }
}

std::uint16_t ToVirtualKey(const QKeyEvent &event)
{
    return ToVirtualKey(event.key());
}
