#pragma once

#include <sys/types.h>

// What a benchmark reads of a running process from /proc: the CPU time all its threads have
// used, its resident memory now and at its peak, and a fresh start for that peak.

// Nanoseconds on a CPU, summed over the process's threads (each thread's schedstat: the
// same time as utime + stime, counted in nanoseconds rather than clock ticks). A thread that
// has ended no longer counts. -1 once the process is gone.
long long ProcessCpuNanoseconds(pid_t pid);
// VmRSS and VmHWM from the process's status, in KiB; -1 when not readable.
long ResidentKiB(pid_t pid);
long PeakResidentKiB(pid_t pid);
// Sets the process's peak (VmHWM) back to what it holds now, so that the peak read later is
// the peak since this call. False when the kernel refused.
bool ResetPeakResident(pid_t pid);
