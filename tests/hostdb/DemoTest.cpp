#include "hostdb/HostDb.h"
