/*
 * Answers the postal-code operations from fixed values and from the caller's own arguments, so
 * that the answer shows what the server read. Answers are allocated on the service's soap context,
 * which frees them when it is cleaned up, so nothing is deleted here. Particular argument values
 * from the shared test header select a fault, a stall or items that are one object. A handler
 * returns SOAP_OK once the response is filled, or the result of soap_senderfault with the response
 * left unset.
 */
#include "CepService.h"

#include "GsoapTestValues.h"
#include "ServerStall.h"

#include <string>

namespace {

aws__CepStruct* cepStruct(soap* s, const char* codMunic, const std::string& cep,
                          const std::string& endereco, const char* uf, const char* municipio,
                          const std::string& bairro) {
    auto* c = soap_new_aws__CepStruct(s);
    c->cod_USCOREmunic = codMunic;
    c->cep = cep;
    c->endereco = endereco;
    c->uf = uf;
    c->nome_USCOREmunic = municipio;
    c->bairro = bairro;
    return c;
}

// The slots come from soap_malloc uninitialised, so the caller must fill all of them before
// returning, or the serialiser follows stray pointers.
CepStructArray* cepArray(soap* s, int size) {
    auto* a = soap_new_CepStructArray(s);
    a->__size = size;
    a->__ptr = static_cast<aws__CepStruct**>(soap_malloc(s, sizeof(aws__CepStruct*) * size));
    return a;
}

} // namespace

int CepService::ConsultaCep(const std::string& pHashAut, const std::string& cep,
                            const std::string& pInfo, cep__ConsultaCepResponse& response) {
    if (cep == gsoaptest::kUnknownCep)
        return soap_senderfault(gsoaptest::kCepFault, gsoaptest::kCepFaultDetail);
    if (cep == gsoaptest::kStalledCep)
        gsoaptest::stall();
    // The first address is the service's own text, the second repeats what the caller sent.
    response.return_ = cepArray(soap, 2);
    response.return_->__ptr[0] =
        cepStruct(soap, "3550308", "01001-000", gsoaptest::kAddress, "SP", "São Paulo", "Sé");
    // pInfo returns as endereco and pHashAut as bairro, so one answer lets a test check each
    // argument.
    response.return_->__ptr[1] = cepStruct(soap, "4106902", cep, pInfo, "PR", "Curitiba", pHashAut);
    return SOAP_OK;
}

int CepService::ConsultaEndereco(const std::string& pHashAut, const std::string& endereco,
                                 const std::string& bairro, const std::string& nome_USCOREmunic,
                                 const std::string& uf, int limit, const std::string& pInfo,
                                 cep__ConsultaEnderecoResponse& response) {
    (void)pHashAut;
    // Clamped to 0..20, which also keeps a negative size away from the allocation: -5 gives 0, 3
    // gives 3 and 50 gives 20.
    const int count = limit < 0 ? 0 : limit > 20 ? 20 : limit;
    response.return_ = cepArray(soap, count);
    // Items that are one and the same object go out as SOAP-encoding references (href).
    aws__CepStruct* shared = nullptr;
    for (int i = 0; i < count; ++i) {
        if (shared) {
            response.return_->__ptr[i] = shared;
            continue;
        }
        auto* c = soap_new_aws__CepStruct(soap);
        // With shared items only the first pass builds an object, so every slot carries code "1"
        // and cep "80000000".
        if (pInfo == gsoaptest::kSharedItems)
            shared = c;
        // Numbers follow the position: i = 2 gives code "3" and cep "80000002".
        c->cod_USCOREmunic = std::to_string(i + 1);
        c->cep = std::to_string(80000000 + i);
        c->endereco = endereco;
        c->uf = uf;
        c->nome_USCOREmunic = nome_USCOREmunic;
        c->bairro = bairro;
        response.return_->__ptr[i] = c;
    }
    return SOAP_OK;
}

int CepService::AS_USCOREGetRecords(const std::string& ProviderName, int Count, int Options,
                                    const std::string& CommandText, xsd__anyType* Params,
                                    xsd__anyType* OwnerData,
                                    cep__AS_USCOREGetRecordsResponse& response) {
    // Both var parameters come back changed, so a client that merely keeps what it sent
    // cannot pass: an int doubled, a string with a suffix.
    auto* params = dynamic_cast<xsd__int_*>(Params);
    // The casts give null for a missing argument as well as for one that was read as another type,
    // and either ends in the fault below.
    auto* owner = dynamic_cast<xsd__string_*>(OwnerData);
    if (!params || !owner)
        return soap_senderfault("Params must be an xsd:int and OwnerData an xsd:string", nullptr);
    auto* result = soap_new_xsd__string_(soap);
    result->__item = ProviderName + ": " + CommandText;
    auto* paramsOut = soap_new_xsd__int_(soap);
    paramsOut->__item = params->__item * 2;
    auto* ownerOut = soap_new_xsd__string_(soap);
    ownerOut->__item = owner->__item + gsoaptest::kOwnerDataSuffix;
    response.return_ = result;
    response.Params = paramsOut;
    response.OwnerData = ownerOut;
    response.RecsOut = Count + Options;
    return SOAP_OK;
}

int CepService::AS_USCOREGetParams(const std::string& ProviderName, xsd__anyType* OwnerData,
                                   cep__AS_USCOREGetParamsResponse& response) {
    // The value goes back as gSOAP read it, in gSOAP's own notation (a double to 17 digits).
    auto* result = soap_new_xsd__string_(soap);
    result->__item = ProviderName;
    response.return_ = result;
    // The object read from the request is itself the answer, so its type goes back unchanged.
    response.OwnerData = OwnerData;
    return SOAP_OK;
}
