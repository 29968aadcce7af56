#pragma once
// What a user reads of a remote call that failed on the network: what happened and what to do,
// in the terminal's language. The run log and the session's connection check keep the raw text.

#include <QString>

QString PlainNetworkError(const QString &raw);
