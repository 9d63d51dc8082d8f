// zu: the program's entry.
#include "entry/entry.h"

int main(int argc, char** argv) {
  return zu_main(argc, argv);
}
