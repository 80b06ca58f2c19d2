#pragma once
// Whole screens as the tests expect them, kept as small text files under
// quandrel/tests/screens/: one line a row of the text screen in UTF-8 with
// trailing blanks removed, and no blank rows at the end. Attributes are not
// in the files; the tests check the ones that matter cell by cell.

#include <string>

#include <gtest/gtest.h>

#include "editor_fixture.h"

// The shot's text as a screen file holds it.
std::string ScreenFileText(const ScreenShot& shot);

// Whether the shot shows the screen in screens/<name>.txt; a mismatch prints
// a unified diff of the file against the shot. With QUANDREL_UPDATE_SCREENS
// set in the environment, the file is written from the shot instead.
testing::AssertionResult ShowsScreen(const ScreenShot& shot, const std::string& name);
