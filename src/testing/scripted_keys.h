#pragma once
// A key source that plays back a fixed list of keys. Running out of keys throws
// ScriptExhausted, so a test that waits for more keys than it gave fails instead of hanging.

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/key_source.h"

namespace splintra::test {

using keyboard::KeyCode;

class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("scripted keys: no key left") {}
};

// One entry of a script: a single key, or a text typed key by key (keys::character).
struct ScriptItem {
  ScriptItem(KeyCode key) : sequence{key} {}  // NOLINT: implicit on purpose
  ScriptItem(std::string_view text);          // NOLINT
  ScriptItem(const char* text) : ScriptItem(std::string_view(text)) {}         // NOLINT
  ScriptItem(const std::string& text) : ScriptItem(std::string_view(text)) {}  // NOLINT
  std::vector<KeyCode> sequence;
};

class ScriptedKeys : public keyboard::KeySource {
 public:
  ScriptedKeys() = default;
  ScriptedKeys(std::initializer_list<ScriptItem> items);

  void add(const ScriptItem& item);
  KeyCode nextKey() override;

  std::size_t remaining() const { return pending_.size(); }
  std::size_t delivered() const { return delivered_; }

 private:
  std::deque<KeyCode> pending_;
  std::size_t delivered_ = 0;
};

}  // namespace splintra::test
