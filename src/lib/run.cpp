#include "src/lib/run.h"

#include <cstdlib>

namespace varu {

void run(int, char**) { std::exit(0); }

}  // namespace varu
