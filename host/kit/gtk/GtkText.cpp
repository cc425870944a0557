// Text through Pango on the system's fonts.
#include "host/kit/Backend.h"

#include <cmath>
#include <pango/pangocairo.h>

namespace {

// The caller owns the result and must release it with pango_font_description_free.
PangoFontDescription* DescriptionOf(const BFont& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.Family());
    pango_font_description_set_weight(d, (font.Face() & B_BOLD_FACE) ? PANGO_WEIGHT_BOLD
                                                                     : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, (font.Face() & B_ITALIC_FACE) ? PANGO_STYLE_ITALIC
                                                                      : PANGO_STYLE_NORMAL);
    // An absolute size is in device units, not points, so the screen's resolution does not change
    // it. Pango counts in 1/PANGO_SCALE (1024) steps: size 12 is passed as 12288.
    pango_font_description_set_absolute_size(d, font.Size() * PANGO_SCALE);
    return d;
}

// One context per thread: Pango's font maps are per thread.
PangoContext* Context() {
    // Kept for the thread's later calls, so callers borrow it and must not unref it.
    thread_local PangoContext* context =
        pango_font_map_create_context(pango_cairo_font_map_get_default());
    return context;
}

} // namespace

float kit::backend::StringWidth(const BFont& font, const char* text) {
    PangoLayout* layout = pango_layout_new(Context());
    PangoFontDescription* d = DescriptionOf(font);
    pango_layout_set_font_description(layout, d);
    pango_layout_set_text(layout, text, -1);
    PangoRectangle logical;
    // The logical rectangle, not the ink one, so that spaces at the end count towards the width.
    pango_layout_get_extents(layout, nullptr, &logical);
    pango_font_description_free(d);
    g_object_unref(layout);
    return float(logical.width) / PANGO_SCALE;
}

void kit::backend::GetFontHeight(const BFont& font, font_height* height) {
    PangoFontDescription* d = DescriptionOf(font);
    PangoFontMetrics* m = pango_context_get_metrics(Context(), d, nullptr);
    height->ascent = float(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
    height->descent = float(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
    // Lines are spaced by ascent and descent alone.
    height->leading = 0;
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
}

void kit::backend::DrawString(BWindow::Picture& picture, const BRect& clip, const BFont& font,
                              rgb_color color, const char* text, BPoint baseline) {
    // The surface borrows the picture's memory without copying: the pixels must not be reallocated
    // until it is destroyed below. Rows are packed, four bytes a pixel.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_RGB24, picture.width,
        picture.height, picture.width * 4);
    cairo_t* cr = cairo_create(surface);
    // The rectangle's edges are inclusive pixels: left 0 and right 9 cover 10 columns, hence the +
    // 1.
    cairo_rectangle(cr, clip.left, clip.top, clip.Width() + 1, clip.Height() + 1);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* d = DescriptionOf(font);
    pango_layout_set_font_description(layout, d);
    pango_layout_set_text(layout, text, -1);
    // Pango places a layout by its top, the caller gives the baseline: with y 20 and a layout
    // baseline of 11264 units (11 pixels), the top is 9.
    const double top = baseline.y - double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_move_to(cr, baseline.x, top);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(d);
    g_object_unref(layout);
    cairo_destroy(cr);
    // Finishes any pending drawing into the picture's pixels before the surface goes.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}
