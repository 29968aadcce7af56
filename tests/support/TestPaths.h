#pragma once
// Where a test program finds the built programs and the test sources, found at run time from the
// program's own place so that no folder of the build is compiled into the tests (a clone in
// another folder then reuses the compiler cache). The test programs sit in the build's tests/
// folder beside bin/ and the link "test-sources" to the source tree's tests/ the build makes.

#include <QString>

// A file in the build's bin/ folder: a program or a file shipped beside the programs.
QString BuiltFile(const QString &name);

// A file or folder of the source tree's tests/ folder.
QString TestSource(const QString &relativePath);

// A file or folder of the source tree, such as the demo installation's files: beside the
// folder the "test-sources" link leads to.
QString ProjectSource(const QString &relativePath);
