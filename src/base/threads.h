#pragma once
// The browser build has no threads (std::thread fails to start there): work that would go to
// workers runs on the calling thread instead.
#include <memory>
#include <thread>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace bw {

#ifdef __EMSCRIPTEN__
inline constexpr bool kHaveThreads = false;
#else
inline constexpr bool kHaveThreads = true;
#endif

// How many threads can run at once for this process: the cores its affinity mask allows, not
// every core of the machine (a game pinned to one core gains nothing from eight workers, and its
// frames wait for them). At least 1; 1 where there are no threads.
inline unsigned worker_count() {
    if constexpr (!kHaveThreads) return 1;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

// Jobs each done by a thread of its own (`Job::worker`): whatever still runs when the list goes
// (the end of the run) is waited for.
template <class Job>
struct JoinedJobs : std::vector<std::unique_ptr<Job>> {
    JoinedJobs() = default;
    JoinedJobs(const JoinedJobs&) = delete;
    JoinedJobs& operator=(const JoinedJobs&) = delete;
    ~JoinedJobs() {
        for (auto& j : *this)
            if (j->worker.joinable()) j->worker.join();
    }
};

// For a thread that works beside the game (sounds made ahead, a replay written): the lowest
// scheduling priority, so on a shared core the game's frames come first and the work takes what
// they leave. Still a share, never starved: whoever waits for it gets it in the end.
inline void lower_thread_priority() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    setpriority(PRIO_PROCESS, id_t(gettid()), 19);  // this thread alone (Linux keeps nice per thread)
#endif
}

} // namespace bw
