#pragma once
// What the status bar says of the connections: the session (logged in, getting back in after a
// network failure, or none) and the price feed (the age of its last tick, or cut).

#include <QString>

#include <optional>

enum class SessionState { None, LoggedIn, Reconnecting };

struct FeedState {
    bool started = false;  // the feed runs for this session
    bool alive = false;    // connected
    std::optional<qint64> lastTickAgeSeconds;  // none before the first tick
};

QString ConnectionStatusText(SessionState session, const FeedState &feed);
