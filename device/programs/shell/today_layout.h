#pragma once
// Where the Today items stand: stacked by height down the Desktop, with the device's record of
// them kept up to date, and the refresh query that tells the screen an item's height changed.
namespace shell::today {

void lay_out();
// Writes the items' lines to the device's record ("Items") when they changed. The answer counts
// change at every refresh, and a registry write every two seconds would send every program's
// remembered registry reads back to the database: a change of the counts alone is written only
// `with_counts` (when devicectl asks).
void publish(bool with_counts = false);
// Asks every item whether its height changed and lays out again when one did; only while the
// screen is in front, unless `always`.
void refresh(bool always);

} // namespace shell::today
