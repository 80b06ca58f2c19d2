/*
 * Opens the chafa shared library at the first request and fills one process-wide table of its
 * functions by symbol name. TermChafaLoad tries each library name once, and the outcome kept in
 * `library` answers every later call without opening anything again. TermChafaUseLibrary sets a
 * new name and forgets both the outcome and the table, so the next TermChafaLoad opens that
 * library anew.
 */
#include "platform/frontends/term_chafa.h"

#include <dlfcn.h>

namespace {

// NotTried until the first TermChafaLoad after start or after TermChafaUseLibrary, then Loaded or
// Missing until the name changes.
enum class LibraryState { NotTried, Loaded, Missing };

struct ChafaLibrary {
    std::string name = TermChafaLibrary;
    LibraryState state = LibraryState::NotTried;
    TermChafa chafa{};
};

ChafaLibrary library;

template <typename Function>
bool LookUp(void* handle, const char* symbol, Function& function) {
    // dlsym yields null for a symbol the library lacks; the address is cast to the field's own
    // function pointer type.
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    return function != nullptr;
}

bool LookUpAll(void* handle, TermChafa& c) {
    // The && chain stops at the first missing symbol and leaves the fields after it unset, which
    // is why TermChafaLoad clears the table on failure.
    return LookUp(handle, "chafa_canvas_config_new", c.canvasConfigNew) &&
           LookUp(handle, "chafa_canvas_config_set_geometry", c.canvasConfigSetGeometry) &&
           LookUp(handle, "chafa_canvas_config_set_cell_geometry", c.canvasConfigSetCellGeometry) &&
           LookUp(handle, "chafa_canvas_config_set_pixel_mode", c.canvasConfigSetPixelMode) &&
           LookUp(handle, "chafa_canvas_config_set_canvas_mode", c.canvasConfigSetCanvasMode) &&
           LookUp(handle, "chafa_canvas_config_set_preprocessing_enabled",
                  c.canvasConfigSetPreprocessingEnabled) &&
           LookUp(handle, "chafa_canvas_config_set_dither_mode", c.canvasConfigSetDitherMode) &&
           LookUp(handle, "chafa_canvas_config_set_work_factor", c.canvasConfigSetWorkFactor) &&
           LookUp(handle, "chafa_canvas_config_set_optimizations",
                  c.canvasConfigSetOptimizations) &&
           LookUp(handle, "chafa_canvas_config_set_symbol_map", c.canvasConfigSetSymbolMap) &&
           LookUp(handle, "chafa_canvas_config_unref", c.canvasConfigUnref) &&
           LookUp(handle, "chafa_symbol_map_new", c.symbolMapNew) &&
           LookUp(handle, "chafa_symbol_map_add_by_tags", c.symbolMapAddByTags) &&
           LookUp(handle, "chafa_symbol_map_unref", c.symbolMapUnref) &&
           LookUp(handle, "chafa_canvas_new", c.canvasNew) &&
           LookUp(handle, "chafa_canvas_draw_all_pixels", c.canvasDrawAllPixels) &&
           LookUp(handle, "chafa_canvas_print", c.canvasPrint) &&
           LookUp(handle, "chafa_canvas_unref", c.canvasUnref) &&
           LookUp(handle, "chafa_term_db_get_default", c.termDbGetDefault) &&
           LookUp(handle, "chafa_term_db_get_fallback_info", c.termDbGetFallbackInfo) &&
           LookUp(handle, "chafa_term_db_detect", c.termDbDetect) &&
           LookUp(handle, "chafa_term_info_have_seq", c.termInfoHaveSeq) &&
           LookUp(handle, "chafa_term_info_unref", c.termInfoUnref) &&
           LookUp(handle, "g_string_free", c.stringFree); // glib, loaded with chafa
}

} // namespace

const TermChafa* TermChafaLoad() {
    if (library.state == LibraryState::NotTried) {
        // Missing is set before the attempt, so a failed open or lookup is not retried until
        // TermChafaUseLibrary resets the state.
        library.state = LibraryState::Missing;
        // RTLD_NOW resolves the library's own references here, so a library with unresolved
        // references fails at this point rather than inside a later call; on success the handle
        // stays open, since the pointers point into it.
        if (void* handle = dlopen(library.name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (LookUpAll(handle, library.chafa)) {
                library.state = LibraryState::Loaded;
            } else {
                // Clears the fields the lookups did fill, so no pointer into the closed library
                // survives.
                library.chafa = TermChafa{};
                dlclose(handle);
            }
        }
    }
    return library.state == LibraryState::Loaded ? &library.chafa : nullptr;
}

void TermChafaUseLibrary(const std::string& soname) {
    library.name = soname;
    library.state = LibraryState::NotTried;
    library.chafa = TermChafa{};
}
