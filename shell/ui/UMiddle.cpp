/*
 * Keeps a single registry of named window entries, each with a guarded pointer to the dialog
 * currently open under that name. ShowForm and ShowFormWith look up the name, and Run makes the
 * dialog, records it as open and runs its modal loop. A unique_ptr frees the dialog when the loop
 * ends or an exception leaves. The system-information loaders report a missing SysInfoPath file
 * with an error box.
 */
#include "shell/ui/UMiddle.h"

#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ui/MessageBoxes.h"

#include <QFileInfo>

#include <exception>
#include <memory>

TMiddle &TMiddle::instance()
{
    static TMiddle middle;
    return middle;
}

void TMiddle::RegisterForm(const QString &name, FormEntry entry)
{
    // Registering a name again replaces its entry and forgets any instance recorded under it.
    forms.insert(name, Slot{std::move(entry), {}});
}

void TMiddle::ShowForm(const QString &name)
{
    ShowFormWith(name, QVariant());
}

void TMiddle::ShowFormWith(const QString &name, const QVariant &data)
{
    const auto slot = forms.find(name);
    if (slot == forms.end())
        return;
    // With a prefix, only std::exception is caught and logged; other exceptions still reach the
    // caller.
    if (slot->entry.errorLogPrefix.isEmpty()) {
        Run(slot->entry, slot->openInstance, data);
        return;
    }
    try {
        Run(slot->entry, slot->openInstance, data);
    } catch (const std::exception &error) {
        WriteLog(slot->entry.errorLogPrefix + QString::fromLocal8Bit(error.what()));
    }
}

void TMiddle::Run(FormEntry &entry, QPointer<QDialog> &openInstance, const QVariant &data)
{
    if (entry.replacesOpenInstance && openInstance)
        openInstance->reject();  // its own modal loop frees it once this one has returned
    // A factory that returns null opens nothing and leaves the recorded instance as it was.
    std::unique_ptr<QDialog> window(entry.create(data));
    if (!window)
        return;
    // The unique_ptr frees the window, so deleting on close as well would free it twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The QPointer turns null once the window is freed, so OpenForm returns null after the modal
    // loop ends.
    openInstance = window.get();
    window->exec();
}

QDialog *TMiddle::OpenForm(const QString &name) const
{
    const auto slot = forms.constFind(name);
    return slot == forms.cend() ? nullptr : slot->openInstance.data();
}

SysInfoLoad TMiddle::LoadSysInfo(TSysInfoRecord &record) const
{
    const SysInfoLoad result = ::LoadSysInfo(SysInfoPath, record);
    if (result == SysInfoLoad::Missing)
        ShowError(MissingSysInfoMessage(SysInfoPath));
    return result;
}

QList<QImage> TMiddle::LoadImages() const
{
    // Only the file's presence is checked here; reading it is left to ::LoadImages.
    if (!QFileInfo::exists(SysInfoPath)) {
        ShowError(MissingSysInfoMessage(SysInfoPath));
        return {};
    }
    return ::LoadImages(SysInfoPath);
}

QString MissingSysInfoMessage(const QString &path)
{
    return QStringLiteral("The  ") + path + QStringLiteral(" file is not found, the program cannot be started.");
}
