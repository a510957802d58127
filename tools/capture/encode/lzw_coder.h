// GIF's LZW coding of one frame's colour indices, with the code table kept
// once it is full rather than started over at once, as giflib's coder does.
// Internal to capture_encode; used by gif_encoder for the highest efforts.
#pragma once

#include <vector>

// Appends to out the image data of indices after its code size byte
// (codeBits): a clear code, the codes, the end code, in sub-blocks of at most
// 255 bytes closed by an empty one. The table is kept once full, since
// strings learnt from the frame's first part often still match later on; it
// starts over when a window of 2048 pixels costs more than 1.2 times the bits
// a pixel of the best window since it filled, the sign that the picture has
// moved on to other strings (docs/performance.md has the measurements behind
// both figures).
void appendKeptTableCodes(const std::vector<unsigned char> &indices, int codeBits,
                          std::vector<unsigned char> &out);
