// Main-thread test, sleeping and the microsecond clock.
#pragma once

#include <cstdint>

// Remembers the calling thread as the main thread (the core's start-up does).
void SetMainThread();
// 1 on the thread that started the engine core, else 0.
int IsMainThread();

// Sleeps whole milliseconds (microseconds / 1000); below 1000 it only yields.
void SleepMicro(uint32_t micro, int main_thread_flag);
void SleepYield();

// Microseconds of the performance counter; 0 when it is not available.
uint64_t GetTimeMicro();
