// STUB: the desktop backend is being written; until then the program links the headless one.
#include "host/kit/headless/HeadlessBackend.cpp"
