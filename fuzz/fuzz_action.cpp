// run_action on arbitrary action texts against a small buffer with folds,
// external commands refused. Questions the action asks are answered from the
// rest of the input, then with Esc.
//
// Input: the action, a NUL, then the keys (see fuzz_keys_input.h; the action
// loses its "/" and "\\" too).
#include <fstream>
#include <string_view>

#include "entry/editor_state.h"
#include "fuzz_keys_input.h"
#include "fuzz_support.h"
#include "interpreter/action.h"
#include "text/buffer.h"
#include "text/folded_file.h"

namespace {

constexpr std::string_view main_c = "#include <stdio.h>\n"
                                    "/*...Sfunctions:0:*/\n"
                                    "int add(int a, int b) {\n"
                                    "/*...sbody:4:*/\n"
                                    "    return a + b;\n"
                                    "/*...e*/\n"
                                    "}\n"
                                    "/*...e*/\n"
                                    "/*...Vother.c:0:*/\n"
                                    "int main(void) { return add(1, 2); }\n";

void put_file(const char* name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void make_small_editor() {
  put_file("main.c", main_c);
  put_file("other.c", "int other;\n");
  language* c = make_language("c", "/*...", "*/", ".*\\.c", "_", 1, 4);
  make_language("top", "/*...", "*/", ".*\\.top", "_", 1, 0);
  buffer* b = make_buffer("main.c", -1, c);
  if (!c || !b || !read_buffer_file(*b, "main.c")) fuzz_fault("the small buffer cannot be made");
  b->modified = 0;
  ed().text.current_buffer = b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string action = confined_text(input.substr(0, split));
  fuzz_run run;
  fuzz_screen& screen = run.screen;
  make_small_editor();
  if (split != std::string_view::npos) push_fuzz_keys(screen, input.substr(split + 1));
  try {
    run_action(action);
  } catch (const fuzz_hang&) {
    fuzz_fault("questions that Esc does not end");
  }
  fuzz_require_sound_buffers();
  return 0;
}
