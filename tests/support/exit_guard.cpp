// tests/support/exit_guard.cpp: a test that ends the whole process with exit() in the middle
// of its body (the door end does, when a fixture forgets to catch it) must not pass because
// the exit code happens to be 0: ctest runs each test in a process of its own and would
// count it. Any exit while a test runs in the test process itself fails with code 1. Death
// tests run their statement in a forked child, whose own exit is what they check.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

pid_t test_process;

void exit_inside_a_test()
{
    if (getpid() != test_process) return;
    const testing::TestInfo* running = testing::UnitTest::GetInstance()->current_test_info();
    if (running == nullptr) return;
    fprintf(stderr, "%s.%s ended the test process before it finished\n",
            running->test_suite_name(), running->name());
    fflush(stderr);
    _exit(1);
}

struct ExitGuard {
    ExitGuard()
    {
        test_process = getpid();
        atexit(exit_inside_a_test);
    }
} guard;

} // namespace
