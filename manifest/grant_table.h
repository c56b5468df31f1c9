#pragma once
#include "host/ipc/grants.h"

namespace varu {

// Every "plugin:" key a page may invoke, granted to local pages of the
// windows "main" and "note-*".
GrantTable build_grant_table();

}  // namespace varu
