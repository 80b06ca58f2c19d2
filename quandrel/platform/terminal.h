#pragma once

#include "platform/frontend.h"

// The front end that shows the program in the terminal it runs in.
const FrontEnd& TerminalFrontEnd();
