#include "files/file_names.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr std::string_view backup_extension = ".bak";

// Any byte but NUL may stand in a file name here.
bool valid_name_character(unsigned char c) {
  return c != 0;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool is_absolute(std::string_view name) {
  return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

// The directory part of a canonical name, its last "/" included; "" when none.
std::string_view directory_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

std::string upper_case(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return result;
}

// Appends text when it fits in a file name; false (and nothing added) when not.
bool append_within_limit(std::string& result, std::string_view text) {
  if (result.size() + text.size() > max_file_name_length) return false;
  result += text;
  return true;
}
} // namespace

void remember_current_drive() {}

std::optional<std::string> canonical_name(std::string_view name) {
  if (name.size() > max_file_name_length) return std::nullopt;
  std::string result;
  result.reserve(name.size());
  for (char c : name) {
    if (!valid_name_character(static_cast<unsigned char>(c))) return std::nullopt;
    result += c == '\\' ? '/' : c;
  }
  return result;
}

namespace {
// A name that begins with a double quote and has a closing one: what stands
// between them, blanks included. Anything else is not quoted.
std::optional<std::string_view> quoted_part(std::string_view name) {
  if (!name.starts_with('"')) return std::nullopt;
  const std::size_t close = name.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  return name.substr(1, close - 1);
}
} // namespace

std::string expand_environment(std::string_view written) {
  const std::optional<std::string_view> quoted = quoted_part(written);
  const std::string_view name = quoted ? *quoted : written;
  std::string result;
  std::size_t i = 0;
  while (i < name.size() && (quoted || !is_blank(name[i]))) {
    if (name[i] == '$' && i + 1 < name.size() && name[i + 1] == '(') {
      const std::size_t close = name.find(')', i + 2);
      if (close == std::string_view::npos) {
        // An unfinished reference is copied as it stands, blanks and all, and ends the name.
        const std::string_view rest = name.substr(i);
        result += rest.substr(0, max_file_name_length - result.size());
        break;
      }
      const std::string variable = upper_case(name.substr(i + 2, close - i - 2));
      const char* value = std::getenv(variable.c_str());
      if (value && !append_within_limit(result, value)) break;
      i = close + 1;
      continue;
    }
    if (!append_within_limit(result, name.substr(i, 1))) break;
    ++i;
  }
  return result;
}

std::string virtual_fold_name(std::string_view file_name) {
  const bool has_blank =
      std::any_of(file_name.begin(), file_name.end(), [](char c) { return is_blank(c); });
  if (!has_blank) return std::string(file_name);
  return "\"" + std::string(file_name) + "\"";
}

std::optional<std::string> resolve_file_name(std::string_view base, std::string_view name) {
  if (name.empty()) return std::string();
  if (base.empty() || is_absolute(name)) return canonical_name(name);
  std::string joined(directory_of(base));
  if (joined.size() + name.size() > max_file_name_length) return std::nullopt;
  joined += name;
  return canonical_name(joined);
}

std::optional<std::size_t> file_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  if (name.find('/', dot) != std::string_view::npos) return std::nullopt;
  if (dot == 0 || name[dot - 1] == '/') return std::nullopt;
  return dot;
}

std::optional<std::string> backup_name(std::string_view name) {
  if (name.ends_with(backup_extension)) return std::nullopt;
  std::string result(name);
  result += backup_extension;
  return result;
}
