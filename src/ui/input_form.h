#pragma once
// The input form: the three fields of a split job, each edited with the line field editor
// inside the form's box.

#include <string>

namespace splintra::ui {

enum class FormField { Path, Prefix, Tag };

struct FieldLayout {
  int row;
  int column;  // the field's first cell
  int width;   // the most characters the value can have
  bool upperCase;
};

FieldLayout fieldLayout(FormField field);

// Edits the field from empty and gives back its text as it stands when the editor ends
// (Enter or Escape alike), with a-z turned into A-Z for the path and the prefix. Nothing
// is trimmed. The cursor is hidden again afterwards.
std::string enterField(FormField field);

// a-z to A-Z; every other character unchanged.
std::string upperCaseAscii(std::string text);

}  // namespace splintra::ui
