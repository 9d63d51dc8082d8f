#pragma once
// The questions about recovery files, asked when a file is opened (at
// start-up, by buffer_create, on entering a virtual fold).
#include <string>

struct buffer;

struct recovery_offer_outcome {
  bool keep_buffer = true; // false: another editor has the file and the user left it to it
  std::string message;     // what to tell the user, or ""
};

// After the file was read into b: a running editor of this user that edits
// it asks "<name> is being edited by process N, edit anyway: "; changes an
// ended editor left ask "<name> has unsaved changes from <date time>,
// recover: " (yes rebuilds them, no moves them to "<name>.save"); changes
// that no longer fit the file go to "<name>.save" with a message; a newer
// "<name>.save" is mentioned. Esc raises error_aborted and leaves the recovery file.
recovery_offer_outcome offer_recovery(buffer& b);

// The same for a command: the message shown, a declined buffer deleted
// (it must not be the current one) and error_aborted raised.
void offer_recovery_or_drop(buffer& b);
