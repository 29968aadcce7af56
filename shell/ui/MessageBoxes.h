#pragma once
// The three message boxes of the terminal: modal, with an OK button.

#include <QString>

void ShowInfo(const QString &message);
void ShowError(const QString &message);
void ShowWarning(const QString &message);
