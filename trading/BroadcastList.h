#pragma once
// Stepping through the broadcast messages one at a time. The list holds what the terminal has
// read so far; a step past either end asks the server ("100312") for the messages beyond it.

#include "dataset/ClientDataSet.h"

#include <QString>

#include <optional>

enum class BroadcastStep { Older, Newer };

// The parameter of the "100312" query a step needs before it can move: "SetActive" (no value)
// while nothing is loaded, "First" or "Last" with the "Pid" of the message at that end.
struct BroadcastFetch {
    QString parameter;
    QString pid;  // empty for "SetActive"
    bool loadsAll() const { return pid.isEmpty(); }
};

// What the window shows of the current message.
struct BroadcastView {
    QString subject;
    QString time;
    QString content;  // plain text, also when the message was written as rich text
    QString sender;
    QString position;  // "record/count "
};

// Nothing when the step can move within the messages already there.
std::optional<BroadcastFetch> FetchBeforeStep(ClientDataSet &messages, BroadcastStep step);
// Makes the one-parameter query of `fetch` on `query`.
void SetFetchParameter(ClientDataSet &query, const BroadcastFetch &fetch);

// Adds the rows of `packet` whose "Pid" is not there yet, keeps the messages in time order and
// stays on the message it stood on (on the first one when the list was empty). Returns how
// many were added.
int MergeBroadcasts(ClientDataSet &messages, const QByteArray &packet);

// Moves to the message with this "Pid" and one step on from it; false when it is not there or
// the step would leave the list.
bool StepFrom(ClientDataSet &messages, const QString &pid, BroadcastStep step);
// One step from the current message; false at the end of the list.
bool Step(ClientDataSet &messages, BroadcastStep step);

// The current message; nothing while the list is closed or empty.
std::optional<BroadcastView> CurrentBroadcast(ClientDataSet &messages);
