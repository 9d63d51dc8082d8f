// Stand-ins until the file writer lands; weak, so the real definitions win.
struct buffer;
__attribute__((weak)) int offer_write(buffer&, bool) { return 0; }
__attribute__((weak)) void save_buffer(buffer&) {}
