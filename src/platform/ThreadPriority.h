// Lets background work give way to the interface. Linux keeps a nice value per thread (the
// process's "priority" is its first thread's), and a thread starts with the nice value of the
// thread that started it: lowering the thread that runs a piece of work lowers every thread
// and child process that work starts afterwards, and nothing else.
//
// An unprivileged thread may raise its nice value but never lower it again, so only a thread
// that ends with its work should be lowered (see Parallel::Priority::background). Any thread.
#pragma once

namespace ThreadPriority {

// How many nice steps background work runs below the process's first thread.
inline constexpr int backgroundSteps = 5;
inline constexpr int lowestPriority = 19;  // the highest nice value there is

// The calling thread's nice value.
int current();
// The nice value of the process's first thread (the interface's, in the windowed application).
int process();
// Raises the calling thread's nice value to process() + backgroundSteps (at most 19); a thread
// already that low or lower keeps its value. False when the system refused the change.
bool lowerToBackground();

}  // namespace ThreadPriority
