#pragma once
// The code of the editor error a piece of work raises, 0 when it raises none.
#include <cstdint>

#include "base/editor_error.h"

template <class Work> uint16_t error_of(Work&& work) {
  try {
    work();
  } catch (const editor_exception& error) {
    return error.code();
  }
  return 0;
}
