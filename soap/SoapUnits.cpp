#include "SoapUnits.h"

#include "soap/WSCTe/WSCTe.h"
#include "soap/WSCargas/WSCargas.h"
#include "soap/WSIntegracaoRavex/WSIntegracaoRavex.h"
#include "soap/WSMDFe/WSMDFe.h"
#include "soap/WSNFe/WSNFe.h"
#include "soap/WS_CEP/WS_CEP.h"

namespace soapunits {

// The order is the module's unit initialisation order; registries keep it, and listings and
// exports follow it.
void initialization() {
    WS_CEP::initialization();
    WSIntegracaoRavex::initialization();
    WSCargas::initialization();
    WSNFe::initialization();
    WSCTe::initialization();
    WSMDFe::initialization();
}

void finalization() {
    WS_CEP::finalization();
    WSIntegracaoRavex::finalization();
    WSCargas::finalization();
    WSNFe::finalization();
    WSCTe::finalization();
    WSMDFe::finalization();
}

} // namespace soapunits
