// The library the plug-in beside it needs (CMakeLists.txt beside it).
const char* KeldaLibraryBesideWords(void) { return "with its own library"; }
