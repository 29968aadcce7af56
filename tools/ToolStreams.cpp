/*
 * Hands out one shared text stream over standard output and one over standard error.
 */
#include "tools/ToolStreams.h"

namespace toolstreams {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

}  // namespace toolstreams
