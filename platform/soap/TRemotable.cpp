/*
 * Defines the virtual destructor out of line, in one translation unit.
 */
#include "TRemotable.h"

namespace platform::soap {

TRemotable::~TRemotable() = default;

} // namespace platform::soap
