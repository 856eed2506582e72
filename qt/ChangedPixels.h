// The frame's copy of the picture it drew onto the one on screen, which also
// finds the few pixels that changed, so that only those are repainted.
#pragma once

#include <QImage>
#include <QRegion>

// Copies source into dest (same size, 32-bit pixels) where they differ
// within `within`, and returns the pixels that differed: per row, the blocks
// of eight columns with a change; rows with the same blocks are merged into
// one band of rectangles. Outside `within` the two must already be equal.
QRegion CopyChangedPixels(QImage &dest, const QImage &source, const QRegion &within);
