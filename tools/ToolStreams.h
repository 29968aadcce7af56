#pragma once
// Standard output and standard error of the operator tools, as text streams.

#include <QTextStream>

namespace toolstreams {

QTextStream &out();
QTextStream &err();

}  // namespace toolstreams
