/*
 * Each box is one modal QMessageBox, titled with language text 1111 and parented to the active
 * window; without a language pack the title is empty.
 */
#include "shell/ui/MessageBoxes.h"

#include "shell/ULanguage.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void ShowMessage(QMessageBox::Icon icon, const QString &message)
{
    QMessageBox box(icon, LanguageText(1111), message, QMessageBox::Ok, QApplication::activeWindow());
    // exec blocks until the user presses OK, and the box is freed on return.
    box.exec();
}

}  // namespace

void ShowInfo(const QString &message)
{
    ShowMessage(QMessageBox::Information, message);
}

void ShowError(const QString &message)
{
    ShowMessage(QMessageBox::Critical, message);
}

void ShowWarning(const QString &message)
{
    ShowMessage(QMessageBox::Warning, message);
}
