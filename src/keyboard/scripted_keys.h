#pragma once
// Forwards to testing/scripted_keys.h under the old names; goes once the last callers move.

#include "testing/scripted_keys.h"

namespace splintra::keyboard {
using test::ScriptedKeys;
using test::ScriptExhausted;
using test::ScriptItem;
}  // namespace splintra::keyboard
