/*
 * Flattens script entries into one queue of key codes and hands them out first to last, counting
 * those delivered.
 */
#include "testing/scripted_keys.h"

#include "keyboard/key_codes.h"

namespace splintra::test {

ScriptItem::ScriptItem(std::string_view text) {
  sequence.reserve(text.size());
  // The cast keeps a byte such as 0xE9 at 233 where char is signed, instead of -23.
  for (char c : text) sequence.push_back(keyboard::keys::character(static_cast<unsigned char>(c)));
}

ScriptedKeys::ScriptedKeys(std::initializer_list<ScriptItem> items) {
  for (const auto& item : items) add(item);
}

void ScriptedKeys::add(const ScriptItem& item) {
  pending_.insert(pending_.end(), item.sequence.begin(), item.sequence.end());
}

KeyCode ScriptedKeys::nextKey() {
  if (pending_.empty()) throw ScriptExhausted();
  const KeyCode key = pending_.front();
  pending_.pop_front();
  ++delivered_;
  return key;
}

}  // namespace splintra::test
