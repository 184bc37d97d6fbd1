#pragma once
// Where the Today items stand: stacked by height down the Desktop, with the device's record of
// them kept up to date, and the refresh query that tells the screen an item's height changed.
namespace shell::today {

void lay_out();
// Writes the items' lines to the device's record ("Items").
void publish();
// Asks every item whether its height changed and lays out again when one did; only while the
// screen is in front, unless `always`.
void refresh(bool always);

} // namespace shell::today
