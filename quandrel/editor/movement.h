#pragma once

#include "screen/editor_state.h"

// The cursor keys of the editor.
enum class Move { Up, Down, PageUp, PageDown, Home, End, Left, Right };

// Each function moves the cursor of one kind of screen and returns the redraw
// level the move needs; `level` is the level the key arrived with.

// List screens (frames, sounds, thing list, sprites, strings) with `columns`
// fields. PageUp and PageDown move by `pageRows` records (1..ListPageRows):
// the rows the display shows of the page, so that no record is skipped where
// a small terminal shows only part of it.
RedrawLevel MoveInList(ScreenView& view, Move move, int columns, RedrawLevel level,
                       int pageRows = ListPageRows);

// The thing editor; `thingColumn` is the editor's current column (ThingRow::column).
RedrawLevel MoveInThingEditor(ScreenView& view, int& thingColumn, Move move, RedrawLevel level);

// The weapon editor (rows 1..8).
RedrawLevel MoveInWeaponEditor(ScreenView& view, Move move, RedrawLevel level);

// Scrolls a list by `rows` (up when negative) as far as it goes, keeping
// the current record on the page; the redraw level that needs.
RedrawLevel ScrollList(ScreenView& view, int rows);

// The first visible record that brings a list's current record into view
// (kept when it is visible already).
int16_t TopIndexShowing(const ScreenView& view);
