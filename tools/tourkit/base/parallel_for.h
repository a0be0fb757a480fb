// One worker pool for the tools' slow loops (rendering panoramas, decoding a tour's pictures,
// making a build's pictures): each worker takes the next index as it finishes one, so the
// order of the results does not depend on which worker made them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tourkit {

// Runs body(i) for every i in [0, count) on up to `workers` threads, the calling thread one
// of them (0: one per core). body returns false to stop: no index is handed out after that,
// and those already running finish. Returns true when every index ran and none said stop.
template <typename Body>
bool parallelFor(std::size_t count, unsigned workers, Body body) {
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  workers =
      static_cast<unsigned>(std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(count, 1)));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    for (std::size_t i; !stopped && (i = next++) < count;)
      if (!body(i)) stopped = true;
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < workers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  return !stopped;
}

}  // namespace tourkit
