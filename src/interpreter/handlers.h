#pragma once
// The handlers of the 81 commands. A handler takes no parameters: it reads its
// converted arguments through argument(j) and reports failure only by raising
// an editor error. This is the one place they are declared.
#include <string_view>

void character_left();
void character_right();
void character_insert();
void character_overtype();
void character_type();
void character_delete_left();
void character_delete_right();
void character_delete_eol();
void character_tab();
void string_insert();
void string_overtype();
void string_type();
void word_left();
void word_right();
void line_insert();
void line_insert_fold();         // line_insert...
void line_insert_virtual_fold(); // line_insert:::
void line_delete();
void line_yank();
void line_up();
void line_down();
void line_start();
void line_end();
void line_goto();
void line_split();
void page_up();
void page_down();
void page_scroll_up();
void page_scroll_down();
void search_for();
void search_replace();
void search_again();
void search_bracket();
void tag_line();
void tag_error();
void tag_goto();
void fold_start();
void fold_end();
void fold_open();
void fold_in();
void fold_out();
void block_mark_1();
void block_mark_2();
void block_unmark();
void block_to_mark_1();
void block_to_mark_2();
void block_fold();
void block_unfold();
void block_entab();
void block_detab();
void block_read();
void block_write();
void block_filter();
void block_delete();
void block_yank();
void buffer_create();
void buffer_delete();
void buffer_select();
void buffer_rename();
void buffer_read();
void buffer_write();
void language_create();
void language_delete();
void language_select();
void language_rename();
void key_prefix();
void key_bind();
void other_undelete();
void other_put();
void other_visible();
void other_insert();
void other_shell();
void other_redraw();
void other_exit();
void other_abort();
void other_squeeze();
void other_colours();
void other_undo();
void other_redo();
void block_fold_outline();
void search_list();
void tag_next_error();
void tag_previous_error();
void other_shell_capture();
void other_help();

// Typing: the main loop puts each typed or pasted character (its bytes, one
// or more) at the cursor through this, inserted or overtyped as the insert
// mode says.
void character_typed(std::string_view character);
