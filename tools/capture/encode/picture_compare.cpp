// Pixel by pixel: the largest of the three channel differences decides whether
// the pixel is off, as the project's picture tests judge their goldens.
#include "picture_compare.h"

#include <cstdlib>

PictureDifference comparePictures(const std::vector<unsigned char> &actual,
                                  const std::vector<unsigned char> &expected, long pixels,
                                  std::vector<unsigned char> *diff) {
    PictureDifference result;
    result.pixels = pixels;
    if (diff != nullptr) {
        diff->assign(static_cast<std::size_t>(pixels) * 3, 0);
    }
    for (long pixel = 0; pixel < pixels; ++pixel) {
        std::size_t at = static_cast<std::size_t>(pixel) * 3;
        int error = 0;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            int difference = std::abs(int{actual[at + channel]} - int{expected[at + channel]});
            error = difference > error ? difference : error;
        }
        result.largest = error > result.largest ? error : result.largest;
        bool off = error > checkChannelLevels;
        result.off += off ? 1 : 0;
        if (diff != nullptr) {
            (*diff)[at] = static_cast<unsigned char>(off ? 255 : error * 4);
            (*diff)[at + 1] = static_cast<unsigned char>(off ? 255 : 0);
        }
    }
    result.matches =
        static_cast<double>(result.off) <= checkMaxFraction * static_cast<double>(pixels);
    return result;
}
