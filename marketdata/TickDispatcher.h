#pragma once
// Where the feed hands every tick it parses: the chart-tab manager, which passes it to every
// chart tab.

#include "marketdata/TickRecord.h"

class TickDispatcher {
public:
    virtual ~TickDispatcher() = default;
    // Called on the feed's thread, in the order of the stream. An implementation that owns
    // widgets posts the record to its own thread.
    virtual void DispatchTick(const TickRecord &tick) = 0;
};
