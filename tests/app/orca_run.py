#!/usr/bin/python3
# The screen reader as its own launcher starts it (settings, a graphical desktop, then its main
# loop), with its debug log in the file named by the first argument, speech on but no speech server
# (what it says is logged as "SPEECH OUTPUT" lines, its messages too: those it logs only with speech
# on), braille off, and two things of the launcher left out:
# the look for other copies run by this user anywhere on the machine, which ends them (--replace)
# or refuses to start, and the process name "orca", by which another copy's --replace would end
# this one. This copy has a session bus, a display and a home of its own.
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1)  # line by line: the test reads it as it runs

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk

if Gdk.Display.get_default() is None:
    print("no display", file=sys.stderr)
    sys.exit(1)

from orca import orca

manager = orca.getSettingsManager()
manager.activate(None, {"enableSpeech": True, "speechServerFactory": "", "enableBraille": False})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
