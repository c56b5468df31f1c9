#include "host/web_process_memory.h"

#include <cstdlib>

namespace varu {

void limit_web_process_memory() {
  // All pages share one web process, and each page links its own copy of
  // every function it runs; these copies (with their profiling data) were
  // most of a note page's JavaScript heap. The engine rebuilds a discarded
  // copy from the shared bytecode when the function runs again, so letting
  // each collection discard those not running costs little time and about
  // half a MiB per window (measured with bench/memory.sh).
  setenv("JSC_forceCodeBlockToJettisonDueToOldAge", "1", 0);
}

}  // namespace varu
