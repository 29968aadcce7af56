#pragma once
// The function table every engine registers, in registration order; names without a handler
// are data names that a run cannot call.

#include "formula/TFunclist.h"

#include <memory>
#include <span>

struct BuiltinFunction {
    const char *name;
    FunctionHandler handler;
};

std::span<const BuiltinFunction> BuiltinFunctions();
// The table of the built-in functions, made once on first use and never changed after.
std::shared_ptr<const TFunclist> BuiltinFunclist();
