#pragma once
// Keys as an xterm sends them, written by their names in the key-name table
// ("^K", "~F3", "^PgDn", "αS", either spelling of alpha) and the aliases Esc,
// Enter, Tab and Backspace.
#include <string>
#include <string_view>

// The bytes of one key; throws std::invalid_argument for an unknown name.
std::string xterm_key(std::string_view name);

// A key script: text typed as it stands, with keys written in angle brackets,
// "<Down><Down>x<^M>"; a binding's keys in one bracket stand blank-separated,
// "<^K ^B>".
std::string xterm_keys(std::string_view script);
