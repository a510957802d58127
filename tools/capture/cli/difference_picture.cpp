// Three panels a row, one row a path, each panel under its label.
#include "cli/difference_picture.h"

#include <cstddef>

#include "cli/check_report.h"
#include "encode/label_font.h"
#include "encode/picture_compare.h"

namespace {

// Builds one RGB image in memory: each input row becomes a strip of three labels over three
// enlarged panels. differencePicture sizes the canvas and places the strips from the top; the
// painters work out positions, and their pixels go through Canvas::set, which clips at the canvas
// edge. Later strokes replace earlier ones, so drawing order decides what stays visible. Each
// picture must hold width * height * 3 bytes and each row's verdicts width * height entries.
const int zoom = 2;
const int gap = 8;
const int fontScale = 2;
// 14 pixels for the text between two gaps of 8, 30 in all; the text starts one gap below the
// strip's top.
const int labelHeight = 7 * fontScale + 2 * gap;

// rgb must already hold width * height * 3 bytes before set is called.
struct Canvas {
    std::vector<unsigned char> rgb;
    int width = 0;
    int height = 0;

    void set(int x, int y, const unsigned char colour[3]) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        // Widened before multiplying, so the product is not formed in int. At width 10, pixel (3,
        // 2) starts at byte (2 * 10 + 3) * 3 = 69.
        std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         3;
        rgb[at] = colour[0];
        rgb[at + 1] = colour[1];
        rgb[at + 2] = colour[2];
    }

    // One source pixel as a zoom by zoom square at panel origin (left, top).
    void plot(int left, int top, int x, int y, const unsigned char colour[3]) {
        // With left 8, source column 5 fills canvas columns 18 and 19.
        for (int dy = 0; dy < zoom; ++dy) {
            for (int dx = 0; dx < zoom; ++dx) {
                set(left + x * zoom + dx, top + y * zoom + dy, colour);
            }
        }
    }
};

void drawPicture(Canvas &canvas, int left, int top, const std::vector<unsigned char> &picture,
                 int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)) *
                             3;
            canvas.plot(left, top, x, y, &picture[at]);
        }
    }
}

// A square of five pixels about (x, y), within the picture.
void markPixel(Canvas &canvas, int left, int top, int x, int y, int width, int height,
               const unsigned char colour[3]) {
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            // Clipped to the picture, because set stops only at the canvas edge and a mark near a
            // border would spill into the gap.
            if (x + dx >= 0 && y + dy >= 0 && x + dx < width && y + dy < height) {
                canvas.plot(left, top, x + dx, y + dy, colour);
            }
        }
    }
}

void drawDifference(Canvas &canvas, int left, int top, const DifferenceRow &row, int width,
                    int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t pixel = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x);
            int error = levelsOutside(*row.render, *row.low, *row.high, pixel);
            // Red grows by 12 a level and stops at 120: 3 levels give 36, 10 or more give 120,
            // well below the marks' 255.
            int red = error * 12 > 120 ? 120 : error * 12;
            const unsigned char dim[3] = {static_cast<unsigned char>(red), 0, 0};
            canvas.plot(left, top, x, y, dim);
        }
    }
    // Pixels off on top, widened so that a single one shows; those inside
    // shapes last, over the edges' marks.
    const unsigned char inside[3] = {255, 255, 0};
    const unsigned char onEdge[3] = {255, 0, 255};
    // One full pass per kind: in a single pass a later edge mark could cover a yellow one nearby.
    for (unsigned char kind : {pixelOffOnEdge, pixelOffInside}) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (row.verdicts[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)] != kind) {
                    continue;
                }
                markPixel(canvas, left, top, x, y, width, height,
                          kind == pixelOffInside ? inside : onEdge);
            }
        }
    }
}

std::string differenceLabel(const PictureDifference &difference) {
    if (difference.offInside + difference.offOnEdges == 0) {
        return "difference: none off";
    }
    return "off: " + groupedNumber(difference.offInside) + " inside yellow, " +
           groupedNumber(difference.offOnEdges) + " edges magenta";
}

}  // namespace

std::vector<unsigned char> differencePicture(const std::vector<DifferenceRow> &rows, int width,
                                             int height, int &pictureWidth, int &pictureHeight) {
    int panelWidth = width * zoom;
    int panelHeight = height * zoom;
    Canvas canvas;
    // For 300 by 225 pictures the width is 8 + 3 * 608 = 1832, and two rows give a height of 2 *
    // 480 + 8 = 968.
    canvas.width = gap + 3 * (panelWidth + gap);
    canvas.height = static_cast<int>(rows.size()) * (labelHeight + panelHeight) + gap;
    // A dark grey ground keeps the gaps distinct from black panels.
    canvas.rgb.assign(
        static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) * 3, 48);
    const unsigned char text[3] = {235, 235, 235};
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const DifferenceRow &row = rows[index];
        int top = static_cast<int>(index) * (labelHeight + panelHeight);
        std::string verdict = row.difference.matches ? " (matches)" : " (differs)";
        const std::string labels[3] = {row.path + verdict, "reference",
                                       differenceLabel(row.difference)};
        for (int panel = 0; panel < 3; ++panel) {
            int left = gap + panel * (panelWidth + gap);
            drawLabel(canvas.rgb, canvas.width, canvas.height, left, top + gap, fontScale,
                      labels[panel], text);
        }
        int panelTop = top + labelHeight;
        drawPicture(canvas, gap, panelTop, *row.render, width, height);
        std::vector<unsigned char> middle(row.low->size());
        for (std::size_t i = 0; i < middle.size(); ++i) {
            // The midpoint rounds up: 10 and 13 give 12. high is read by low's index, so it must
            // be at least as long.
            middle[i] =
                static_cast<unsigned char>((int{(*row.low)[i]} + int{(*row.high)[i]} + 1) / 2);
        }
        drawPicture(canvas, gap + panelWidth + gap, panelTop, middle, width, height);
        drawDifference(canvas, gap + 2 * (panelWidth + gap), panelTop, row, width, height);
    }
    pictureWidth = canvas.width;
    pictureHeight = canvas.height;
    return canvas.rgb;
}
