// qelo-kbdimage: draws the picture of the 48K Spectrum's keyboard that the
// keyboard window shows, and writes it as an uncompressed TIFF file.
//
//   qelo-kbdimage lib/ZXKeyboard.tiff
//
// Run at build time. Text is set with Pango (the system's sans-serif
// fonts) and drawn with cairo; every shape and colour is ours.
#include "Layout.h"
#include "Tiff.h"

#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

namespace {

using kbdimage::Cap;
using kbdimage::KeyCap;

// Geometry, in pixels.
constexpr double kPitch = 80; // from one key to the next
constexpr double kGap = 8;    // between keys
constexpr double kKeyH = 56;  // key height
constexpr double kBand = 18;  // the case's legend band above and below a key
constexpr double kRowPitch = 100;
constexpr double kMargin = 24;
constexpr double kHeader = 44;
// Works out to 48 + 860 - 8 = 900 pixels. The widest row may take 10.75 pitches, indent included;
// the gap after its last key is taken off so that the right margin equals the left.
constexpr int kWidth = int(2 * kMargin + 10.75 * kPitch - kGap);
// 44 + 300 + 36 + 56 + 16 = 452 pixels: the last row starts at 344, and its lower legend band ends
// at 436.
constexpr int kHeight = int(kHeader + 3 * kRowPitch + 2 * kBand + kKeyH + 16);

struct Rgb {
    double r, g, b;
};
// Takes 0xRRGGBB and scales each byte to cairo's 0..1 range: 0xFF5F4E becomes about 1.0, 0.37,
// 0.31.
constexpr Rgb Hex(unsigned v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

const Rgb kWhite = Hex(0xF4F4F0);
const Rgb kRed = Hex(0xFF5F4E);
const Rgb kGreen = Hex(0x4CD964);

// The colours the digits select, and whether their name reads in black.
struct Patch {
    Rgb fill;
    bool darkText;
};
// Indexed by KeyCap::colour, so the order must follow the Spectrum's colour numbers 0 to 7.
const Patch kPatches[8] = {
    {Hex(0x000000), false}, {Hex(0x2436D6), false}, {Hex(0xD62A2A), false}, {Hex(0xC82CC8), false},
    {Hex(0x2CBE3A), true},  {Hex(0x2CBEC8), true},  {Hex(0xD8D02C), true},  {Hex(0xDCDCDC), true},
};

void SetColour(cairo_t* cr, Rgb c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Only builds the path; the caller fills or strokes it. The four corner arcs run clockwise from
// the top right, and cairo joins them with the straight sides. r must not exceed half the shorter
// side.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Without this, cairo_arc would draw a line from any current point left by earlier drawing to
    // the first corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

enum class Align { kLeft, kCentre, kRight };

// Sets text with its top at y, shrinking the font until it fits maxWidth.
void Text(cairo_t* cr, const char* text, double size, Rgb colour, double x, double y, Align align,
          double maxWidth, bool condensed = false) {
    // Lets Key pass its legends without checking for empty ones; text must not be null.
    if (!*text) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(
        condensed ? "DejaVu Sans Condensed Bold" : "DejaVu Sans Bold");
    int w = 0, h = 0;
    // Measures again at each half-pixel step down. At size 6 it stops even if the text is still
    // wider than maxWidth, so a very long legend overflows instead of vanishing.
    for (double s = size;; s -= 0.5) {
        // An absolute size is in device units, so the result doesn't depend on a screen's DPI
        // setting.
        pango_font_description_set_absolute_size(font, s * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, text, -1);
        pango_layout_get_pixel_size(layout, &w, &h);
        if (w <= maxWidth || s <= 6) break;
    }
    // x is the left edge, the right edge or the centre, depending on align. Centred on 60, a text
    // 41 pixels wide starts at 39.5, which is then rounded to 40.
    const double left = align == Align::kLeft ? x : align == Align::kRight ? x - w : x - w / 2.0;
    SetColour(cr, colour);
    cairo_move_to(cr, std::round(left), std::round(y));
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

void Background(cairo_t* cr) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, kHeight);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.13, 0.13, 0.14);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.05, 0.05, 0.06);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    // The context holds its own reference to the pattern, so ours can go at once.
    cairo_pattern_destroy(p);
    // The fine ridges of the case's top.
    cairo_set_line_width(cr, 1);
    // The half pixel centres each one-pixel line on a pixel row; on whole coordinates it would
    // smear over two. The lines gather in one path and are stroked together after the loop.
    for (double y = kHeader - 6; y < kHeight; y += 4) {
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, kWidth, y + 0.5);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.018);
    cairo_stroke(cr);
}

void Header(cairo_t* cr) {
    Text(cr, "ZX Spectrum", 20, kWhite, kMargin, 10, Align::kLeft, 300);
    // The four-colour flash.
    const Rgb stripes[4] = {Hex(0xD62A2A), Hex(0xE8C420), Hex(0x2CB43C), Hex(0x22A8D8)};
    // The flash stands at a fixed offset and isn't measured from the title, so a change to the
    // title's text or size needs a new offset here.
    const double x0 = kMargin + 152, top = 14, bottom = 34, w = 9, slant = 10;
    for (int i = 0; i < 4; ++i) {
        // Stripes step by exactly their own width, so neighbours share a slanted edge. The first
        // spans 186 to 195 at the top and 176 to 185 at the bottom.
        const double x = x0 + i * w;
        cairo_move_to(cr, x + slant, top);
        cairo_line_to(cr, x + slant + w, top);
        cairo_line_to(cr, x + w, bottom);
        cairo_line_to(cr, x, bottom);
        cairo_close_path(cr);
        SetColour(cr, stripes[i]);
        cairo_fill(cr);
    }
    // What the colours of the legends mean.
    double x = kWidth - kMargin;
    // Placed from the right margin leftwards, so the entries stand in reverse reading order.
    const struct {
        const char* text;
        Rgb colour;
    } legend[] = {
        {"red below: EXTENDED MODE + SYMBOL SHIFT", kRed},
        {"green above: EXTENDED MODE", kGreen},
        {"red: SYMBOL SHIFT", kRed},
    };
    for (const auto& item : legend) {
        // This layout is only for measuring, as Text doesn't return the width it used. Font and
        // size must match the Text call below, whose limit of 1000 keeps it from shrinking the
        // text; otherwise the spacing would be wrong.
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font =
            pango_font_description_from_string("DejaVu Sans Condensed Bold");
        pango_font_description_set_absolute_size(font, 10.5 * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, item.text, -1);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        Text(cr, item.text, 10.5, item.colour, x, 18, Align::kRight, 1000, true);
        x -= w + 22;
        pango_font_description_free(font);
        g_object_unref(layout);
    }
}

// Paints from back to front: the body covers the shadow except for a rim three pixels deep at the
// bottom, then come the outline and the inner highlight.
void KeyBody(cairo_t* cr, double x, double y, double w, double h) {
    RoundedRect(cr, x, y + 3, w, h, 7); // shadow
    cairo_set_source_rgba(cr, 0, 0, 0, 0.65);
    cairo_fill(cr);
    RoundedRect(cr, x, y, w, h, 7);
    // Gradient coordinates are those of the picture, not of the shape, so each key needs a pattern
    // spanning its own height.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.44, 0.47, 0.53);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.36, 0.39, 0.44);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.29, 0.31, 0.36);
    cairo_set_source(cr, p);
    // Keeps the path so that the stroke below can outline the same shape.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, 0.1, 0.11, 0.13, 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    RoundedRect(cr, x + 1.5, y + 1.5, w - 3, h - 3, 6); // the rubber's highlight
    cairo_set_source_rgba(cr, 1, 1, 1, 0.14);
    cairo_stroke(cr);
}

// A keyword among the red symbols (AND, OR, STOP, ...) is set smaller.
bool IsWord(const char* s) {
    // The length is in bytes, so the capital letter is needed too: "<=" and a two-byte UTF-8 sign
    // such as the pound are long enough but remain symbols.
    return std::strlen(s) >= 2 && s[0] >= 'A' && s[0] <= 'Z';
}

bool IsArrow(const char* s) {
    // The arrows U+2190 to U+2193 share their first two UTF-8 bytes and differ in the third, so
    // comparing two bytes matches all four. The length of 3 rules out longer text.
    return std::strncmp(s, "\u2190", 2) == 0 && std::strlen(s) == 3;
}

// x is the key's left edge and rowTop the top of the legend band above it; the body starts kBand
// lower.
void Key(cairo_t* cr, const KeyCap& k, double x, double rowTop) {
    // The gap is taken from the key's right side: a key one pitch wide is 72 pixels.
    const double w = k.width * kPitch - kGap;
    const double y = rowTop + kBand;
    KeyBody(cr, x, y, w, kKeyH);
    const double cx = x + w / 2;
    switch (k.cap) {
    case Cap::kEnter: Text(cr, "ENTER", 15, kWhite, cx, y + 18, Align::kCentre, w - 8); break;
    case Cap::kCapsShift:
        Text(cr, "CAPS", 13, kWhite, cx, y + 10, Align::kCentre, w - 8);
        Text(cr, "SHIFT", 13, kWhite, cx, y + 28, Align::kCentre, w - 8);
        break;
    case Cap::kSymbolShift:
        Text(cr, "SYMBOL", 12, kRed, cx, y + 11, Align::kCentre, w - 6);
        Text(cr, "SHIFT", 12, kRed, cx, y + 28, Align::kCentre, w - 6);
        break;
    case Cap::kBreakSpace:
        Text(cr, "BREAK", 11, kWhite, cx, y + 8, Align::kCentre, w - 8);
        Text(cr, "SPACE", 15, kWhite, cx, y + 26, Align::kCentre, w - 8);
        break;
    case Cap::kNormal:
        Text(cr, k.main, 22, kWhite, x + 8, y + 3, Align::kLeft, 30);
        if (IsWord(k.symbol))
            Text(cr, k.symbol, 11.5, kRed, x + w - 6, y + 7, Align::kRight, w - 30, true);
        else
            Text(cr, k.symbol, 17, kRed, x + w - 8, y + 4, Align::kRight, w - 30);
        // An arrow is set larger than a keyword and so starts six pixels higher, at y + 32 instead
        // of y + 38.
        if (IsArrow(k.keyword))
            Text(cr, k.keyword, 17, kWhite, cx, y + 32, Align::kCentre, w - 8);
        else
            Text(cr, k.keyword, 11, kWhite, cx, y + kKeyH - 18, Align::kCentre, w - 8, true);
        break;
    }
    // The case's legends above and below the key.
    if (k.colour >= 0) {
        // The check above keeps -1 out of the table; a colour must not exceed 7.
        const Patch& patch = kPatches[k.colour];
        const double pw = w - 10, px = x + 5, py = rowTop + 2, ph = kBand - 5;
        RoundedRect(cr, px, py, pw, ph, 3);
        SetColour(cr, patch.fill);
        cairo_fill_preserve(cr);
        // Black gets a stronger outline, or its patch would be lost against the dark case.
        cairo_set_source_rgba(cr, 1, 1, 1, k.colour == 0 ? 0.35 : 0.12);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        Text(cr, k.above, 10, patch.darkText ? Hex(0x101010) : kWhite, cx, py + 0.5, Align::kCentre,
             pw - 4, true);
    } else {
        // Legends on the case may run into the gap beside the key: 78 pixels for a key of one
        // pitch, which leaves two between neighbours.
        Text(cr, k.above, 11, kGreen, cx, rowTop + 2, Align::kCentre, w + kGap - 2, true);
    }
    Text(cr, k.below, 11, kRed, cx, y + kKeyH + 3, Align::kCentre, w + kGap - 2, true);
}

} // namespace

// Exits with 2 for a wrong argument count, 1 when the file can't be written and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qelo-kbdimage <output.tiff>\n");
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    Background(cr);
    Header(cr);
    for (size_t r = 0; r < kbdimage::kRows.size(); ++r) {
        const kbdimage::Row& row = kbdimage::kRows[r];
        double x = kMargin + row.indent * kPitch;
        const double top = kHeader + r * kRowPitch;
        for (int i = 0; i < row.count; ++i) {
            Key(cr, row.keys[i], x, top);
            // Advances by the full pitch width, which includes the gap that Key leaves out.
            x += row.keys[i].width * kPitch;
        }
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly, so that pending drawing has
    // reached memory.
    cairo_surface_flush(surface);

    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(kWidth) * kHeight * 3);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kHeight; ++y) {
        // The stride is in bytes and may exceed four per pixel times the width, so rows are found
        // through it. Each pixel is a native-endian 32-bit word, and the shifts below therefore
        // give red, green, blue on any byte order.
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < kWidth; ++x) {
            rgb.push_back(uint8_t(row[x] >> 16));
            rgb.push_back(uint8_t(row[x] >> 8));
            rgb.push_back(uint8_t(row[x]));
        }
    }
    // Releases the memory data points to; the pixels have been copied to rgb by now.
    cairo_surface_destroy(surface);
    if (!kbdimage::WriteTiff(argv[1], kWidth, kHeight, rgb)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
