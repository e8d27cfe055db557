# The tests of a build without the engine besides the core ones: the window,
# its rows and the dialogs, offscreen. On Windows they run under wine.
