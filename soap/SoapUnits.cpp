/*
 * Runs the set-up and tear-down of the twelve SOAP service units as two fixed call lists.
 * initialization() calls the function of that name in each unit from WS_CEP to
 * U_AverbacaoSeguroATM, and finalization() walks the same units backwards. No state is kept here,
 * so a unit added to one list must also go into the other, at the mirrored place.
 */
#include "SoapUnits.h"

#include "soap/InvoiceCareServices1/InvoiceCareServices1.h"
#include "soap/U_AverbacaoSeguroATM/U_AverbacaoSeguroATM.h"
#include "soap/U_RoterizacaoVisilogWS/U_RoterizacaoVisilogWS.h"
#include "soap/WSCTe/WSCTe.h"
#include "soap/WSCargas/WSCargas.h"
#include "soap/WSIntegracaoRavex/WSIntegracaoRavex.h"
#include "soap/WSIntegracaoSafeTrace/WSIntegracaoSafeTrace.h"
#include "soap/WSMDFe/WSMDFe.h"
#include "soap/WSNFe/WSNFe.h"
#include "soap/WS_CEP/WS_CEP.h"
#include "soap/WS_MDE/WS_MDE.h"
#include "soap/WS_PamCard/WS_PamCard.h"

namespace soapunits {

// The module's unit initialisation order; the registries keep it, and the listing and the
// exports follow it.
void initialization() {
    WS_CEP::initialization();
    WSIntegracaoRavex::initialization();
    WSIntegracaoSafeTrace::initialization();
    WSCargas::initialization();
    WSNFe::initialization();
    WSCTe::initialization();
    WSMDFe::initialization();
    InvoiceCareServices1::initialization();
    WS_MDE::initialization();
    U_RoterizacaoVisilogWS::initialization();
    WS_PamCard::initialization();
    U_AverbacaoSeguroATM::initialization();
}

// Call it once for each initialization(): the units count one step back per call, the last
// registered first.
void finalization() {
    U_AverbacaoSeguroATM::finalization();
    WS_PamCard::finalization();
    U_RoterizacaoVisilogWS::finalization();
    WS_MDE::finalization();
    InvoiceCareServices1::finalization();
    WSMDFe::finalization();
    WSCTe::finalization();
    WSNFe::finalization();
    WSCargas::finalization();
    WSIntegracaoSafeTrace::finalization();
    WSIntegracaoRavex::finalization();
    WS_CEP::finalization();
}

} // namespace soapunits
