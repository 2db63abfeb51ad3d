// pixel_box: a box of pixels, of an image or of the screen.
#pragma once

// [left, right) x [top, bottom); empty when right <= left.
struct PixelBox {
    int left, top, right, bottom;
};
