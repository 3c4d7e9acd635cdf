#pragma once
// The one table of the actions the stand-in engine takes: name, whether it is a request (and
// gets an answer) or an event, which roles take it, and its handler.

#include <string_view>
#include <vector>

#include "qan_engine/engine_behaviour.h"

namespace qan_engine {

enum class ActionKind { Request, Event };

struct EngineAction {
    std::string_view name;
    ActionKind kind;
    bool forEngine;  // taken by --role engine
    bool forWine;    // taken by --role wine
    ActionOutcome (EngineBehaviour::*handle)(const QANSocketMsgData&);

    bool takenBy(Role role) const { return role == Role::Wine ? forWine : forEngine; }
};

const std::vector<EngineAction>& engineActions();

}  // namespace qan_engine
