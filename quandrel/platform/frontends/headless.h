#pragma once

#include "platform/frontends/layer.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console/viewport.h"

// The headless front end of the tests: keys come from a script, the screen is
// read back through TextBuffer, TextDumpUtf8, VideoFrameBuffer and VideoPalette.
//
// Script: every character is its key, except names in braces: {Enter} {Esc}
// {Tab} {Bs} {Space} {F1}..{F12} {Up} {Down} {Left} {Right} {Home} {End}
// {PgUp} {PgDn} {Ins} {Del} {ShiftTab} {LBrace}, {#n} for the code n
// (1..255), and mouse events on a cell of the text screen: {Click c r},
// {Double c r}, {WheelUp c r}, {WheelDown c r} (column c, row r). Whether the
// program believes a mouse is there is KeySetMouseActive's. A key read when
// the script is used up is a failure of the test: the screen is written to
// standard error and the process aborts at once.

// Resets the whole layer and selects the headless front end with a script.
void HeadlessStart(std::string_view script);

// Appends keys to the script.
void HeadlessAddKeys(std::string_view script);

size_t HeadlessKeysLeft();

// What the program wrote to standard output before it took the display.
std::string HeadlessOutput();

// How often the display was brought up to date (a key read or poll, VideoPresent).
int HeadlessPresentCount();

// The screen stays whole here; a test can also follow the window that a
// terminal of cols x rows would show, placed at every present as the terminal
// front end places it (0 x 0 stops following).
void HeadlessFollowViewport(int cols, int rows);
const Viewport& HeadlessViewport();
