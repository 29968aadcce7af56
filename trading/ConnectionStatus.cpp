/*
 * Builds the status bar line from language texts. It always starts with the session text. Only for
 * a session other than None with a started feed does it add two spaces, then either the feed-cut
 * text or the last-tick-age text.
 */
#include "trading/ConnectionStatus.h"

#include "shell/ULanguage.h"

namespace {

enum StatusText {
    kLoggedIn = 2036,
    kReconnecting = 2037,
    kNotLoggedIn = 2038,
    kLastTickAge = 2039,
    kFeedCut = 2040,
};

QString sessionText(SessionState session)
{
    switch (session) {
    case SessionState::LoggedIn:
        return LanguageText(kLoggedIn);
    case SessionState::Reconnecting:
        return LanguageText(kReconnecting);
    case SessionState::None:
        break;
    }
    // None, and any value the switch does not name, gives the not-logged-in text.
    return LanguageText(kNotLoggedIn);
}

}  // namespace

QString ConnectionStatusText(SessionState session, const FeedState &feed)
{
    QString text = sessionText(session);
    if (session == SessionState::None || !feed.started)
        return text;
    text += QStringLiteral("  ");
    if (!feed.alive)
        return text + LanguageText(kFeedCut);
    // The age fills the text's placeholder: 7 gives "7", and no tick yet gives "-".
    return text + LanguageText(kLastTickAge).arg(feed.lastTickAgeSeconds ? QString::number(*feed.lastTickAgeSeconds)
                                                                         : QStringLiteral("-"));
}
