#pragma once
// The recovery point of run_action and type_character: the one place an
// editor error is caught and shown.
#include <new>

#include "base/editor_error.h"

// The recovery point: runs the work, and when an editor error (or memory
// exhaustion) ends it, shows the message and returns false.
template <class Work>
bool run_at_recovery_point(Work&& work);

void show_error_message(std::string_view message); // show_message, kept out of the header chain

template <class Work>
bool run_at_recovery_point(Work&& work) {
  try {
    work();
    return true;
  } catch (const editor_exception& error) {
    show_error_message(error.message());
  } catch (const std::bad_alloc&) {
    show_error_message(error_table[1]);
  }
  return false;
}
