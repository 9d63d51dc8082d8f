#pragma once
// Commands that move the cursor by characters and words and that type,
// overtype and delete characters and strings in the cursor line.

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
