#pragma once
// The pictures DRAWICON puts on a chart ("IC1" … "IC9"), drawn by the program itself: arrows,
// marks and signs, 13 pixels square on a transparent ground.

#include <QImage>

// The icon of a type, or null for a type without one. GUI thread only (pictures are made once).
const QImage *PaneIcon(int type);
