"""The desktops' own Wayland compositors, headless: GNOME's mutter, KDE's
KWin and weston, by name, for the tests to run the game on.

None of them takes wtype's virtual keyboard; mutter takes keys through its
own remote-desktop interface. What each can show of the game differs:

            keys             window list, app id   screenshot              close the window
  mutter    RemoteDesktop    game's trace (box)    -                       -
  KWin      -                KWin script           ScreenShot2 (KWin 5)    KWin script
  weston    -                -                     weston-screenshooter    -
"""

from .kwin import KWinSession
from .mutter import MutterSession
from .weston import WestonSession

DESKTOPS = {s.name: s for s in (MutterSession, KWinSession, WestonSession)}
