// Integrity checks for builds made with WVTREEN_ASSERTS (the test,
// sanitizer and fuzz builds): a broken precondition of the library's own
// code stops the process at once, naming the place, instead of letting a
// wrong read or write go on. Release builds pay nothing. A check states
// what the code guarantees for every input, damaged trees included: bad
// input is answered by a status, never by a failed check.
#ifndef WVTREEN_PLATFORM_ASSERT_H
#define WVTREEN_PLATFORM_ASSERT_H

#ifndef WVTREEN_ASSERTS
#define WVTREEN_ASSERTS 0
#endif

// Writes "file:line: check failed: condition" to standard error and aborts.
[[noreturn]] void assert_failed(const char *condition, const char *file, int line);

#if WVTREEN_ASSERTS
#define WVTREEN_ASSERT(condition) ((condition) ? void(0) : assert_failed(#condition, __FILE__, __LINE__))
#else
#define WVTREEN_ASSERT(condition) void(0)
#endif

#endif
