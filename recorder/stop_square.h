#pragma once
// The small red square at the centre of the screen that ends a recording when it is tapped.
namespace stepcaster {

// Shows the square at (left, top), in screen pixels, until the pen goes down on it. False when it
// could not be shown.
bool run_stop_square(int left, int top);

} // namespace stepcaster
