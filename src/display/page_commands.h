#pragma once
// Command handlers that move the cursor by a page or scroll the text by a row.
// A page is screen_rows - 5 lines.

void page_up();
void page_down();
void page_scroll_up();
void page_scroll_down();
