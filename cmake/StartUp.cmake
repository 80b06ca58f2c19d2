# Starting a program costs what loading and relocating its shared libraries
# costs; the C++ runtime (libstdc++ and libgcc_s) is the largest of them. The
# programs a user runs link it in where the toolchain has it as a static
# library (Debian's GCC and clang do), so that lumpmix and quandrel start in
# about the time a small C program takes. Elsewhere, and in the sanitizer and
# fuzz builds, they link the shared runtime as any program does.
include(CheckCXXSourceCompiles)
# With the runtime linked in, only the parts of it a program uses are kept,
# and a shared library the program does not call (libm) is not loaded.
set(STATIC_CXX_RUNTIME_FLAGS -static-libstdc++ -static-libgcc -Wl,--gc-sections -Wl,--as-needed)
if(NOT SANITIZE AND NOT FUZZ)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${STATIC_CXX_RUNTIME_FLAGS})
    check_cxx_source_compiles([[
        #include <string>
        int main(int argc, char**) { return static_cast<int>(std::to_string(argc).size()) - 1; }
    ]] HAVE_STATIC_CXX_RUNTIME)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

function(link_runtime_for_start_up target)
    if(HAVE_STATIC_CXX_RUNTIME)
        target_link_options(${target} PRIVATE ${STATIC_CXX_RUNTIME_FLAGS})
    endif()
endfunction()

# The terminal library of the editor likewise, where its static libraries are
# installed and link: `libs` names the libraries to use for ncursesw.
function(curses_libraries_for_start_up libs)
    set(${libs} PkgConfig::NCURSESW PARENT_SCOPE)
    if(NOT HAVE_STATIC_CXX_RUNTIME)
        return()
    endif()
    find_library(NCURSESW_ARCHIVE libncursesw.a)
    find_library(TINFO_ARCHIVE libtinfo.a)
    if(NCURSESW_ARCHIVE AND TINFO_ARCHIVE)
        set(CMAKE_REQUIRED_LIBRARIES ${NCURSESW_ARCHIVE} ${TINFO_ARCHIVE} ${CMAKE_DL_LIBS})
        set(CMAKE_REQUIRED_INCLUDES ${NCURSESW_INCLUDE_DIRS})
        check_cxx_source_compiles([[
            #include <curses.h>
            int main() { return curses_version() != nullptr ? 0 : 1; }
        ]] HAVE_STATIC_NCURSESW)
        unset(CMAKE_REQUIRED_LIBRARIES)
        unset(CMAKE_REQUIRED_INCLUDES)
    endif()
    if(HAVE_STATIC_NCURSESW)
        add_library(ncursesw_archives INTERFACE)
        target_link_libraries(ncursesw_archives INTERFACE ${NCURSESW_ARCHIVE} ${TINFO_ARCHIVE})
        target_include_directories(ncursesw_archives INTERFACE ${NCURSESW_INCLUDE_DIRS})
        target_compile_options(ncursesw_archives INTERFACE ${NCURSESW_CFLAGS_OTHER})
        set(${libs} ncursesw_archives PARENT_SCOPE)
    endif()
endfunction()
