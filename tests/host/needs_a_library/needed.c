// The library whose name a test overwrites in the library that needs it.
int KeldaNeededFunction(void) { return 1; }
