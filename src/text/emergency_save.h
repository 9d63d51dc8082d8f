#pragma once
// The last thing the editor does when its session ends under it (hang-up,
// termination, the terminal gone): every modified buffer is written to a new
// file of its own, never over an existing one, readable by the owner only.
#include <string>
#include <vector>

struct emergency_outcome {
  std::vector<std::string> written; // the files made, one per buffer saved
  std::vector<std::string> lost;    // buffers that could not be saved, by name ("" for none)
};

// A buffer with a file name goes to "<name>.save" beside it (".save.1",
// ".save.2", ... when taken); one without a name, or whose directory takes no
// new file, to "zu.save" in the current directory, else in $HOME. Asks nothing.
emergency_outcome emergency_save_all();
