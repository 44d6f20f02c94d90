#pragma once

#include "soapSiviraFullWebServiceSoapBindingService.h"

/// The route-tracking service as a document/literal gSOAP server answers it: an account check
/// that fails with a Fault, a trip whose fields it reports back as it read them, indicators
/// and returns with decimals, delivered invoices with date-times, and a plate for which it
/// never answers. Operations it does not implement answer "no method".
class RouteTrackingService : public SiviraFullWebServiceSoapBindingService {
public:
    using SiviraFullWebServiceSoapBindingService::SiviraFullWebServiceSoapBindingService;

    int Autenticar(_rt__Autenticar* request, _rt__AutenticarResponse& response) override;
    int ImportarViagem(_rt__ImportarViagem* request,
                       _rt__ImportarViagemResponse& response) override;
    int ConsultaIndicadores(_rt__ConsultaIndicadores* request,
                            _rt__ConsultaIndicadoresResponse& response) override;
    int RetornarViagemDevolucao(_rt__RetornarViagemDevolucao* request,
                                _rt__RetornarViagemDevolucaoResponse& response) override;
    int RetornarNFsEntregues(_rt__RetornarNFsEntregues* request,
                             _rt__RetornarNFsEntreguesResponse& response) override;
    int RetornarStatusVeiculo(_rt__RetornarStatusVeiculo* request,
                              _rt__RetornarStatusVeiculoResponse& response) override;

private:
    /// A Fault unless the account is the test's own.
    bool refused(const std::string& login, const std::string& password);
    std::string* text(const std::string& value);
    std::string dateTime(const xsd__dateTime* value);
};
