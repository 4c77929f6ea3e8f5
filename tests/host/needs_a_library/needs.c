// A library that needs libkelda_placeholder_needed_library_name.so for the one symbol it uses.
int KeldaNeededFunction(void);

int KeldaNeedingFunction(void) { return KeldaNeededFunction(); }
