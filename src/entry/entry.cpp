#include "entry/entry.h"

int zu_main(int, char**) { return 0; }
