#pragma once
// Recovery files: while a buffer with a file is modified, a hidden owner-only
// journal beside the file (else in $XDG_STATE_HOME/zu) records its changes as
// edits of the lines the editor would write, so that a kill, a crash or a
// power cut loses at most the last second or so of work.
//
// The node operations report every change of a buffer's tree as it happens
// (the recovery_note_ functions), at the cost of the change: the line number
// is found from the fold's cursor, the lines are those of the changed node.
// recovery_update brings the files up to date: the main loop calls it after
// every key, and the key wait once a second has passed without one.
//
// The model asks nothing: the layer that opens a file looks for a recovery
// file with recovery_look and asks the user, then calls recovery_restore or
// recovery_set_aside.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <string>

struct buffer;
struct fold;
struct node;

// Reports from the node operations. After a node went in (it is f's current):
void recovery_note_insert(const fold& f);
// Before f's current node is taken out:
void recovery_note_remove(const fold& f);
// After the text of a text line, or a fold's or virtual fold's title or open
// flag, changed (its line is written anew):
void recovery_note_line(const node& n);
// After bytes [position, position + removed) of a node's editable text were
// replaced by inserted (a text line's is journaled as that splice):
void recovery_note_splice(const node& n, std::size_t position, std::size_t removed,
                          std::string_view inserted);
// After a fold's indent changed (every marker line inside it changes too):
void recovery_note_rewrite(const node& n);
// Whether the changes of f's tree are being recorded (the notes above do work).
bool recovery_records(const fold& f);

// The buffer was read from its file, or written over it: its lines are the
// file's and any recovery file of it goes.
void recovery_note_read(buffer& b);
void recovery_note_saved(buffer& b);

// Brings the recovery files up to date. A buffer not modified has none; a
// modified one is written when idle, or when its changes have waited for
// about three seconds (steady typing), or when they take much memory. Gives
// the message for the user when a buffer's file could not be kept (once,
// until it can be again), else "".
std::string recovery_update(bool idle);
// Some buffer's recovery file is behind: recovery_update(true) has work.
bool recovery_has_work();
// The pause after the last key at which the files are brought up to date.
constexpr int64_t recovery_idle_ms = 1000;
constexpr int64_t recovery_steady_ms = 3000;

// Removes the buffer's recovery file: its changes were saved or are left on purpose.
void recovery_discard(buffer& b);
void recovery_discard_all();

// What opening a file found of an earlier editor's recovery file.
enum class recovery_found : uint8_t {
  nothing,
  live_editor, // a running editor (of this user) is editing the file
  unsaved,     // an editor that ended left changes that can be recovered
  stale,       // left changes, but the file changed since: they do not replay
};
struct recovery_finding {
  recovery_found kind = recovery_found::nothing;
  std::string path; // the recovery file
  int64_t pid = 0;
  int64_t time = 0;           // of its last update, seconds since the epoch
  bool newer_save = false;    // "<name>.save" is newer than the file
};
recovery_finding recovery_look(const buffer& b);

// Rebuilds the buffer, just read from its file, as the recovery file has it:
// modified, not saved; the recovery file becomes the buffer's own. False when
// it could not be replayed (the buffer is then as read). The cursor line the
// recovery file gives is put in cursor_line.
bool recovery_restore(buffer& b, const recovery_finding& found, uint64_t& cursor_line);
// Moves the recovered text to "<name>.save" (or ".save.N"), as text when it can
// be rebuilt, else the recovery file's own bytes; the recovery file goes.
// The name written, or "" when nothing could be written (the file then stays).
std::string recovery_set_aside(const buffer& b, const recovery_finding& found);

// The recovery file a buffer's journal would take beside its file.
std::string recovery_path_beside(const std::string& file_name);
