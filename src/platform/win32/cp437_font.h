// The 8x16 glyphs of the 256 codes as the window paints them: 16 rows per code, top to bottom,
// bit 7 the leftmost pixel. Generated at build time from GNU Unifont (target
// quillbrook_cp437_font); codes 0 and 32 are blank.
#pragma once

namespace quillbrook {

extern const unsigned char CP437_FONT[256][16];

}  // namespace quillbrook
