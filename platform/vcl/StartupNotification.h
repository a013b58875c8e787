#pragma once

// The launcher's startup notification (freedesktop.org): a launcher that starts the program
// from its desktop entry (StartupNotify=true) names a startup sequence in DESKTOP_STARTUP_ID
// and shows the program busy until the program ends the sequence. On X11 the toolkit takes
// the variable when it connects to the display and ends the sequence when the first window
// (the main form, or a box before it) shows.
//
// Ends the sequence for a run in which the toolkit never took it: one that shows no window
// (help, version, a command-line mistake, the counts) or ends before the toolkit starts.
// Sends "remove" for the ID to the X display and unsets the variable; does nothing when the
// variable is unset or empty, or when there is no X display to tell.
void EndStartupNotification();
