#pragma once
// The base layer's share of the editor state: the character mode every layer
// reads. The editor state object holds it; base() reaches it without the
// layers above.

struct base_state {
  // The locale's character set is UTF-8: lines are read as UTF-8 characters
  // (see base/utf8.h); otherwise one byte is one character.
  bool utf8_mode = false;
  // Typed characters are inserted; false: they overtype. The commands switch
  // it, typing follows it, the status line and the cursor show it.
  bool insert_mode = true;
};

base_state& base(); // the editor's base state
