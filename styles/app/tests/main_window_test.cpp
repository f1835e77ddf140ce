// Filled with the window tests.
