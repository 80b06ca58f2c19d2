#pragma once

#include "platform/frontends/layer.h"

// The functions of the picture library chafa (and of its glib) that the
// terminal front end draws pictures with. The library is loaded by its name
// when the first picture is shown, not linked: a run that shows no picture
// never loads it, nor glib.

#include <chafa.h>
#include <string>

struct TermChafa {
    decltype(&chafa_canvas_config_new) canvasConfigNew;
    decltype(&chafa_canvas_config_set_geometry) canvasConfigSetGeometry;
    decltype(&chafa_canvas_config_set_cell_geometry) canvasConfigSetCellGeometry;
    decltype(&chafa_canvas_config_set_pixel_mode) canvasConfigSetPixelMode;
    decltype(&chafa_canvas_config_set_canvas_mode) canvasConfigSetCanvasMode;
    decltype(&chafa_canvas_config_set_preprocessing_enabled) canvasConfigSetPreprocessingEnabled;
    decltype(&chafa_canvas_config_set_dither_mode) canvasConfigSetDitherMode;
    decltype(&chafa_canvas_config_set_work_factor) canvasConfigSetWorkFactor;
    decltype(&chafa_canvas_config_set_optimizations) canvasConfigSetOptimizations;
    decltype(&chafa_canvas_config_set_symbol_map) canvasConfigSetSymbolMap;
    decltype(&chafa_canvas_config_unref) canvasConfigUnref;
    decltype(&chafa_symbol_map_new) symbolMapNew;
    decltype(&chafa_symbol_map_add_by_tags) symbolMapAddByTags;
    decltype(&chafa_symbol_map_unref) symbolMapUnref;
    decltype(&chafa_canvas_new) canvasNew;
    decltype(&chafa_canvas_draw_all_pixels) canvasDrawAllPixels;
    decltype(&chafa_canvas_print) canvasPrint;
    decltype(&chafa_canvas_unref) canvasUnref;
    decltype(&chafa_term_db_get_default) termDbGetDefault;
    decltype(&chafa_term_db_get_fallback_info) termDbGetFallbackInfo;
    decltype(&chafa_term_db_detect) termDbDetect;
    decltype(&chafa_term_info_have_seq) termInfoHaveSeq;
    decltype(&chafa_term_info_unref) termInfoUnref;
    decltype(&g_string_free) stringFree;
};

// The library's functions, loaded at the first call; nullptr when the library
// or one of its functions cannot be found (pictures are then not drawn).
const TermChafa* TermChafaLoad();

// The shared library the next load opens; tests name one that does not exist.
inline constexpr char TermChafaLibrary[] = "libchafa.so.0";
void TermChafaUseLibrary(const std::string& soname);
