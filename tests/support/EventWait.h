#pragma once
// Waiting in a test for something another thread brings about, while this thread's events
// (queued hand-overs, timers, windows) keep running.

#include <functional>

// True once the condition holds; false when it still does not after `milliseconds`.
bool WaitUntil(const std::function<bool()> &condition, int milliseconds = 10000);
