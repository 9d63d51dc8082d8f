// Stand-ins until the window and the message line land; weak, so the real
// definitions win.
#include <string_view>

struct node;
__attribute__((weak)) void forget_node(const node*) {}
__attribute__((weak)) void show_message(std::string_view) {}
