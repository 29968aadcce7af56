#pragma once
// Every test program runs with a runtime folder of its own (XDG_RUNTIME_DIR, mode 0700), so that
// Qt finds one instead of warning and falling back to a folder shared by every process. The
// programs a test starts inherit it, a test program among them (a death test's child, which may
// end without returning from main) keeps it, and the program that made it removes it. The test
// mains hold one for the whole run, made before the application object.

#include <QTemporaryDir>

#include <memory>

class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder();
    PrivateRuntimeFolder(const PrivateRuntimeFolder &) = delete;
    PrivateRuntimeFolder &operator=(const PrivateRuntimeFolder &) = delete;

private:
    std::unique_ptr<QTemporaryDir> m_folder;  // null when inherited
};
