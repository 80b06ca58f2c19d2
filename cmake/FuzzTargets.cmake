# Fuzz targets: every <folder>/<name>_fuzz.cpp defines LLVMFuzzerTestOneInput
# (and may define LLVMFuzzerInitialize) over one of the program's parsers.
#
# In the fuzz build (FUZZ=ON, clang) each becomes a libFuzzer program and a test
# that runs it for FUZZ_SECONDS over its seeds, its regression inputs and a
# corpus kept in the build tree. In the other builds each becomes a replay
# program and a test that runs every input of regressions/<name>/ once: the
# inputs that once made a target fail stay in the normal tests.
#
#   add_fuzz_targets(<prefix> <library> <folder> [SEEDS <script>])
#
# <script> is run once before the fuzz tests as
# `<script> <seeds-folder> <program's build folder>` and writes each target's
# seeds into <seeds-folder>/<name>/.
function(add_fuzz_targets prefix library folder)
    cmake_parse_arguments(ARG "" "SEEDS" "" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_fuzz.cpp)
    set(seeds_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz-seeds)
    if(FUZZ AND ARG_SEEDS)
        add_test(NAME fuzz.${prefix}.seeds COMMAND bash ${ARG_SEEDS} ${seeds_dir} ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(fuzz.${prefix}.seeds PROPERTIES
            FIXTURES_SETUP ${prefix}_fuzz_seeds TIMEOUT 600)
    endif()
    foreach(source ${sources})
        get_filename_component(base ${source} NAME_WE)
        string(REGEX REPLACE "_fuzz$" "" name ${base})
        set(regressions ${folder}/regressions/${name})
        if(FUZZ)
            set(target ${prefix}_${name}_fuzz)
            add_executable(${target} ${source})
            target_link_libraries(${target} PRIVATE ${library})
            target_link_options(${target} PRIVATE -fsanitize=fuzzer)
            set(corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${name})
            set(artifacts ${CMAKE_CURRENT_BINARY_DIR}/fuzz-artifacts)
            file(MAKE_DIRECTORY ${corpus} ${artifacts} ${seeds_dir}/${name})
            set(inputs ${corpus} ${seeds_dir}/${name})
            if(EXISTS ${regressions})
                list(APPEND inputs ${regressions})
            endif()
            add_test(NAME fuzz.${prefix}.${name}
                     COMMAND ${target} -max_total_time=${FUZZ_SECONDS} -timeout=20
                             -rss_limit_mb=2048 -print_final_stats=1
                             -artifact_prefix=${artifacts}/${name}- ${inputs})
            set_tests_properties(fuzz.${prefix}.${name} PROPERTIES
                TIMEOUT 300 LABELS fuzz)
            if(ARG_SEEDS)
                set_tests_properties(fuzz.${prefix}.${name} PROPERTIES
                    FIXTURES_REQUIRED ${prefix}_fuzz_seeds)
            endif()
        else()
            set(target ${prefix}_${name}_replay)
            add_executable(${target} ${source} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay.cpp)
            target_link_libraries(${target} PRIVATE ${library})
            add_test(NAME fuzz_regressions.${prefix}.${name}
                     COMMAND ${target} ${regressions})
        endif()
    endforeach()
endfunction()
