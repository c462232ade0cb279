// Loaded into the saver with LD_PRELOAD by the tests that run it, or linked into a test that
// uses GL itself: no library is ever unloaded.
// The GL driver that GLX or EGL loads keeps allocations until exit; unloaded before the leak
// check, it would leave them to an unknown module that cannot be told from the saver's own
// leaks. Kept, they are reported under the driver's name, which the leak suppressions name.

int dlclose(void* library) {
    (void)library;
    return 0;
}
