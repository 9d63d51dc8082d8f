#pragma once
// Everything a buffer's tree holds that a change can touch, as text: what its
// file would hold, and every fold's marks and every node's tag besides.
#include <string>
#include <vector>

#include "text/buffer.h"
#include "text/node.h"

inline std::string tree_text(const buffer& b) {
  std::string text;
  auto fold_marks = [&](const fold& f) {
    text += "marks " + std::to_string(f.mark_1) + " " + std::to_string(f.mark_2) + "\n";
  };
  fold_marks(*b.top_fold);
  std::vector<const node*> pending{b.top_fold->first};
  while (!pending.empty()) {
    const node* n = pending.back();
    pending.pop_back();
    if (!n) continue;
    pending.push_back(n->next);
    text += n->tagged() ? "T " : "  ";
    if (const fold_heading* h = n->heading()) {
      text += n->fold_record() ? "fold " : "virtual ";
      text += std::to_string(h->indent) + (h->open ? " open " : " closed ") +
              std::string(h->title.view()) + "\n";
      if (const fold* f = n->fold_record()) {
        fold_marks(*f);
        pending.push_back(f->first);
      }
    } else if (n->is(node_kind::end_marker)) {
      text += "end\n";
    } else {
      text += "| " + std::string(n->text()) + "\n";
    }
  }
  return text;
}
