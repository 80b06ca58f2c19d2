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

# A library the editor links likewise, where its static libraries are
# installed and a program linked with them builds: `libs` names the libraries
# to use, `shared` where the static ones are not to be had. `name` names the
# check's result (HAVE_STATIC_<name>); ARCHIVES are the static libraries,
# SOURCE the program, INCLUDES and OPTIONS what compiling with it takes.
function(static_libraries_for_start_up libs name shared)
    cmake_parse_arguments(PARSE_ARGV 3 ARG "" "SOURCE" "ARCHIVES;INCLUDES;OPTIONS")
    set(${libs} ${shared} PARENT_SCOPE)
    if(NOT HAVE_STATIC_CXX_RUNTIME)
        return()
    endif()
    set(archives "")
    foreach(archive ${ARG_ARCHIVES})
        string(MAKE_C_IDENTIFIER "${archive}" variable)
        string(TOUPPER "${variable}" variable)
        find_library(${variable} ${archive})
        if(NOT ${variable})
            return()
        endif()
        list(APPEND archives ${${variable}})
    endforeach()
    set(CMAKE_REQUIRED_LIBRARIES ${archives} ${CMAKE_DL_LIBS})
    set(CMAKE_REQUIRED_INCLUDES ${ARG_INCLUDES})
    check_cxx_source_compiles("${ARG_SOURCE}" HAVE_STATIC_${name})
    if(HAVE_STATIC_${name})
        string(TOLOWER "${name}_archives" target)
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE ${archives})
        target_include_directories(${target} INTERFACE ${ARG_INCLUDES})
        target_compile_options(${target} INTERFACE ${ARG_OPTIONS})
        set(${libs} ${target} PARENT_SCOPE)
    endif()
endfunction()
