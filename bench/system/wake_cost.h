#pragma once
// What one wake of a sleeping thread costs this machine in CPU, with no work done: the floor
// under every process's CPU per run. On a virtual machine a timed wake alone can cost tens of
// microseconds (the timer, the switch and the exits to the host), far above a handheld's.
namespace system_bench {

// Microseconds of CPU per run of a thread that sleeps 0.2 s at a time and does nothing else
// (six seconds).
double bare_wake_cpu_us();

} // namespace system_bench
