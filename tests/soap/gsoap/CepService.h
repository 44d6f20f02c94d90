#pragma once

#include "soapISDMCepBindingService.h"

/// The postal-code service as an rpc/encoded gSOAP server answers it: known addresses, the
/// caller's arguments echoed where the tests check what arrived, a Fault for the unknown code
/// and no answer at all for the code that stands for a stalled server. Operations it does not
/// implement answer "no method".
class CepService : public ISDMCepBindingService {
public:
    using ISDMCepBindingService::ISDMCepBindingService;

    int ConsultaCep(const std::string& pHashAut, const std::string& cep, const std::string& pInfo,
                    cep__ConsultaCepResponse& response) override;
    int ConsultaEndereco(const std::string& pHashAut, const std::string& endereco,
                         const std::string& bairro, const std::string& nome_USCOREmunic,
                         const std::string& uf, int limit, const std::string& pInfo,
                         cep__ConsultaEnderecoResponse& response) override;
    int AS_USCOREGetRecords(const std::string& ProviderName, int Count, int Options,
                            const std::string& CommandText, xsd__anyType* Params,
                            xsd__anyType* OwnerData,
                            cep__AS_USCOREGetRecordsResponse& response) override;
    int AS_USCOREGetParams(const std::string& ProviderName, xsd__anyType* OwnerData,
                           cep__AS_USCOREGetParamsResponse& response) override;
};
