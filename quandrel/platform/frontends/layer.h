#pragma once
// The front ends are reached only by what chooses one: main, the tests and the
// drivers of the benchmarks. The editor reaches the screen and the keyboard
// through platform/console, whatever shows them; the build defines
// QUANDREL_FRONT_ENDS only for the users of this library, so that an include
// from the editor side stops here.
#ifndef QUANDREL_FRONT_ENDS
#error "the editor reaches the screen through platform/console, never through a front end"
#endif
