# `cmake --install <build> [--prefix <dir>]`: the two programs and the
# demo-game maker into bin/, their manual pages into share/man/man1/.
include(GNUInstallDirs)

install(TARGETS quandrel lumpmix make_demo_game RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/quandrel/doc/quandrel.1
              ${PROJECT_SOURCE_DIR}/quandrel/doc/make_demo_game.1
              ${PROJECT_SOURCE_DIR}/lumpmix/doc/lumpmix.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Installs this build into a temporary prefix and checks what arrived there.
if(TEST_SUITES)
    add_test(NAME install.check
             COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-install.sh ${PROJECT_BINARY_DIR}
                     quandrel=${QUANDREL_VERSION} make_demo_game=${QUANDREL_VERSION}
                     lumpmix=${LUMPMIX_VERSION})
    # A user's build of the programs alone configures without GoogleTest.
    add_test(NAME install.build_without_tests_needs_no_gtest
             COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-build-without-tests.sh
                     -G ${CMAKE_GENERATOR} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
endif()
