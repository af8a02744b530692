#pragma once

#include <string>
// A timing-leak test after dudect (Reparaz, Balasch, Verbauwhede 2017) for one
// 2048-bit block's private operation: classes of inputs interleaved at
// random, each call timed in cycles, and Welch's t between two classes;
// |t| above 4.5 means the time depends on the class.

// Runs the test with `measurements` timings per class pair on each path
// (Tessarin's CRT decryption and plain path with the kernel this process
// uses, OpenSSL's RSA_private_decrypt as the control that must pass, and the
// earlier variable-time decryption as the control that must fail), and
// prints a table. 0 runs nothing; pathFilter, when not empty, is a regular
// expression that picks the paths by name.
void runTimingLeakTest(long long measurements, const std::string& pathFilter);
