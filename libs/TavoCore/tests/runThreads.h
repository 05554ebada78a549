#pragma once
// Runs fn(index) on n threads at once and waits for all of them.

#include <thread>
#include <vector>

template <class Fn>
void runThreads(int n, Fn fn)
{
    std::vector<std::thread> threads;
    threads.reserve(n);
    for (int i = 0; i < n; ++i)
        threads.emplace_back(fn, i);
    for (auto &t : threads)
        t.join();
}
