#pragma once
// The binding table: a key, or a prefix key and a second key, mapped to an
// action. Bindings are made by key_bind and key_prefix and never removed.
#include <cstdint>
#include <string_view>

int find_binding(uint16_t key, uint16_t second_key); // index, or -1
// Replaces the action of an existing binding in place, else adds one; the
// table grows as needed.
void set_binding(uint16_t key, uint16_t second_key, std::string_view action);
