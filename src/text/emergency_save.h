#pragma once
// The last thing the editor does when its session ends under it (hang-up,
// termination, the terminal gone): every modified buffer is written to a new
// file of its own, never over an existing one, readable by the owner only.
#include <string>
#include <vector>

struct emergency_failure {
  std::string place; // the file that could not be made or written
  int error = 0;     // why: its errno
};

struct emergency_outcome {
  std::vector<std::string> written;       // the files made, one per buffer saved
  std::vector<std::string> lost;          // buffers saved nowhere, by name ("" for none)
  std::vector<emergency_failure> failed;  // every place tried that failed, in order
};

// A buffer with a file name goes to "<name>.save" beside it (".save.1",
// ".save.2", ... when taken); one without a name to "zu.save" in the current
// directory. Where that file cannot be made, or not written whole (a full
// disk, a quota, an I/O error), it goes to "<file's own name>.save" (or
// "zu.save") in $HOME, and failing that in $TMPDIR, else /tmp. Asks nothing.
emergency_outcome emergency_save_all();
