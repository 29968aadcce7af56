#pragma once
// The pause of the polling threads, cut short when they are asked to stop.

#include <chrono>
#include <stop_token>

// False when a stop was requested before or during the pause.
bool SleepUnlessStopped(const std::stop_token &stop, std::chrono::milliseconds pause);
