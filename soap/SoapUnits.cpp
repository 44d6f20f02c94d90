#include "SoapUnits.h"

#include "soap/WS_CEP/WS_CEP.h"

namespace soapunits {

// The order is the module's unit initialisation order; registries keep it, and listings and
// exports follow it.
void initialization() {
    WS_CEP::initialization();
}

void finalization() {
    WS_CEP::finalization();
}

} // namespace soapunits
