#include "engine/server/translation_workers.h"

namespace pellam::engine {

ThreadPool& TranslationWorkers() {
  static auto* workers = new ThreadPool({.max_threads = kMaxBackgroundWorkers});
  return *workers;
}

ThreadPool& TranslationHelpers() {
  static auto* helpers =
      new ThreadPool({.max_threads = 4 * kMaxBackgroundWorkers, .keep_arena = false});
  return *helpers;
}

}  // namespace pellam::engine
