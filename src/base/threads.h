#pragma once
// The browser build has no threads (std::thread fails to start there): work that would go to
// workers runs on the calling thread instead.
namespace bw {

#ifdef __EMSCRIPTEN__
inline constexpr bool kHaveThreads = false;
#else
inline constexpr bool kHaveThreads = true;
#endif

} // namespace bw
