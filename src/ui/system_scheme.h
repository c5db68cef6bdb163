// The system's colour scheme as the drawing code reads it: the four system colours and whether a
// high-contrast scheme is on.
#pragma once
#include "ui/drawn_colours.h"

namespace fw {

DrawnScheme CurrentDrawnScheme();

}  // namespace fw
