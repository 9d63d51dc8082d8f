#pragma once
// The commands that belong to no text object: visible mode, insert or
// overtype, redrawing, the colours, and leaving the editor.

void other_visible();
void other_insert();
void other_redraw();
void other_exit();  // offers every changed buffer for writing first
void other_abort(); // leaves with status 1, writing nothing
void other_colours();
