// A rectangle of a picture in pixels, its top left corner counted from the
// picture's top left: the part of a frame an animation codes. Internal to
// capture_encode; each format finds its own (GIF, WebP and APNG differ in
// what counts as changed and where a rectangle may start).
#pragma once

struct Rectangle {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
