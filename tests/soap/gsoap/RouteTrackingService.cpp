/*
 * Answers the route-tracking calls with the fixed values of GsoapTestValues.h or with what it read
 * from the request, so a test can compare both directions. Each operation first passes the account
 * to refused() and returns soap->error if that says true. Otherwise it fills the response with
 * objects allocated on the soap context. They must last until the response has been written, after
 * the operation returns; the context owns them, so nothing here deletes them.
 */
#include "RouteTrackingService.h"

#include "GsoapTestValues.h"
#include "ServerStall.h"

#include <string>

namespace {

// Splits the time into whole seconds and microseconds: 1709251198123 gives tv_sec 1709251198 and
// tv_usec 123000. Expects zero or more, since a negative remainder would make tv_usec negative.
timeval fromMs(long long ms) {
    timeval t{};
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return t;
}

} // namespace

bool RouteTrackingService::refused(const std::string& login, const std::string& password) {
    if (login == gsoaptest::kLogin && password == gsoaptest::kPassword)
        return false;
    // Stores the Fault in the context and sets soap->error; the caller has to return that value
    // for gSOAP to send the Fault.
    soap_senderfault(gsoaptest::kAuthFault, nullptr);
    return true;
}

// Copies the value onto the soap context for fields that are string pointers. The address of a
// local string would dangle by the time the response is written.
std::string* RouteTrackingService::text(const std::string& value) {
    std::string* s = soap_new_std__string(soap);
    *s = value;
    return s;
}

// The result is a copy of its own, so two calls can stand in one expression, as in
// ConsultaIndicadores.
std::string RouteTrackingService::dateTime(const xsd__dateTime* value) {
    return value ? soap_xsd__dateTime2s(soap, *value) : "nil";
}

int RouteTrackingService::Autenticar(_rt__Autenticar* request, _rt__AutenticarResponse& response) {
    if (refused(request->Login, request->Senha))
        return soap->error;
    auto* r = soap_new_rt__Retorno(soap);
    r->Id = 7;
    r->Mensagem = text(gsoaptest::kWelcome);
    response.AutenticarResult = r;
    return SOAP_OK;
}

int RouteTrackingService::ImportarViagem(_rt__ImportarViagem* request,
                                         _rt__ImportarViagemResponse& response) {
    if (refused(request->Login, request->Senha))
        return soap->error;
    // What gSOAP read, field by field, in its own notation: date-times in UTC to the
    // microsecond, decimals as their text, nil as "nil".
    const rt__Viagem* v = request->Viagem;
    // A null string is reported as "absent", whereas null numbers, decimals and date-times are
    // reported as "nil".
    const auto opt = [](const std::string* s) { return s ? *s : std::string("absent"); };
    const auto num = [](const int* i) { return i ? std::to_string(*i) : std::string("nil"); };
    std::string entregas = "absent";
    if (v->Entregas) {
        // Keeps a missing list, reported as "absent", apart from an empty one, which leaves
        // nothing after "Entregas=".
        entregas.clear();
        for (const rt__Entrega* e : v->Entregas->Entrega) {
            // Sequence 2, code E2 and no weight begin as "[2 E2", then the date-time, then "nil".
            // Invoices follow in braces and their items in parentheses before the closing bracket.
            entregas += "[" + std::to_string(e->Sequencia) + " " + opt(e->Codigo) + " " +
                        dateTime(&e->EstimativaInicio) + " " + (e->Peso ? *e->Peso : "nil");
            if (e->NotasFiscais) {
                for (const rt__NotaFiscal* n : e->NotasFiscais->NotaFiscal) {
                    entregas += " {" + opt(n->Numero) + " serie=" + num(n->Serie);
                    // Unlike the deliveries, a missing item list and an empty one give the same
                    // text.
                    if (n->Itens) {
                        for (const rt__Item* i : n->Itens->Item)
                            entregas += " (" + std::to_string(i->Sequencia) + " " + i->Quantidade +
                                        " " + i->CubagemUnitaria + " " + dateTime(i->ValidoAte) +
                                        " " + dateTime(i->FabricadoEm) + ")";
                    }
                    entregas += "}";
                }
            }
            entregas += "]";
        }
    }
    std::string report;
    report += "Identificador=" + opt(v->Identificador);
    report += "|EstimativaInicio=" + dateTime(&v->EstimativaInicio);
    report += "|EstimativaFim=" + dateTime(&v->EstimativaFim);
    report += "|IdCliente=" + num(v->IdCliente);
    report += "|TemperaturaMinima=" + num(v->TemperaturaMinima);
    report += "|Observacoes=" + opt(v->Observacoes);
    report += "|Placa=" + opt(v->Placa);
    report += "|Motorista=" + opt(v->Motorista);
    report += "|Peso=" + (v->Peso ? *v->Peso : std::string("nil"));
    report += "|Valor=" + (v->Valor ? *v->Valor : std::string("nil"));
    report += "|Cubagem=" + (v->Cubagem ? *v->Cubagem : std::string("nil"));
    report += "|QtdCaixas=" + std::to_string(v->QtdCaixas);
    report += "|PossuiOrdemEspecial=" + std::string(v->PossuiOrdemEspecial ? "true" : "false");
    report += "|InicioCarregamento=" + dateTime(v->InicioCarregamento);
    report += "|Entregas=" + entregas;
    auto* r = soap_new_rt__Retorno(soap);
    r->Id = 1;
    r->Mensagem = text(report);
    // Shares the request's string instead of copying it: both messages live on the same context.
    // It stays null when the client sent none.
    r->Identificador = v->Identificador;
    response.ImportarViagemResult = r;
    return SOAP_OK;
}

int RouteTrackingService::ConsultaIndicadores(_rt__ConsultaIndicadores* request,
                                              _rt__ConsultaIndicadoresResponse& response) {
    if (refused(request->Login, request->Senha))
        return soap->error;
    auto* list = soap_new_rt__ArrayOfIndicadores(soap);
    auto* i = soap_new_rt__Indicadores(soap);
    i->TripId = request->IdUnidade;
    // The decimals stay text all the way. This first one has 38 digits, far more than a double
    // could carry.
    i->EfetividadeNF = gsoaptest::kDecimals[0];
    i->Devolucao = gsoaptest::kDecimals[1];
    i->Reentrega = gsoaptest::kDecimals[2];
    i->ViagensAprovadasFrio = gsoaptest::kDecimals[3];
    i->Homologacao = gsoaptest::kDecimals[4];
    i->Largada = gsoaptest::kDecimals[5];
    // Reports the remaining arguments back as "start a end | type", which shows how the server
    // read them.
    i->Motivo = text(dateTime(&request->InicioPeriodo) + " a " + dateTime(&request->FimPeriodo) +
                     " | " + request->TipoRetorno);
    list->Indicadores.push_back(i);
    response.ConsultaIndicadoresResult = list;
    return SOAP_OK;
}

int RouteTrackingService::RetornarViagemDevolucao(_rt__RetornarViagemDevolucao* request,
                                                  _rt__RetornarViagemDevolucaoResponse& response) {
    if (refused(request->Login, request->Senha))
        return soap->error;
    auto* list = soap_new_rt__ArrayOfRetornoDevolucao(soap);
    auto* ret = soap_new_rt__RetornoDevolucao(soap);
    ret->TipoRetorno = 2;
    ret->Motivo = text(gsoaptest::kAddress);
    // CNPJEmissor returns in this field and periodoHoras in IdViagem, so one answer shows that
    // both arguments arrived.
    ret->NumeroNF = text(request->CNPJEmissor);
    ret->IdViagem = request->periodoHoras;
    ret->ItensDevolvidos = soap_new_rt__ArrayOfItemDevolucao(soap);
    // One item with every decimal, one with every decimal nil.
    auto* full = soap_new_rt__ItemDevolucao(soap);
    full->Codigo = text("PA-001");
    full->QtdeDevolvida = text(gsoaptest::kDecimals[0]);
    full->ValorDevolvido = text(gsoaptest::kDecimals[1]);
    full->PesoBrutoDevolvido = text(gsoaptest::kDecimals[3]);
    full->PesoLiquidoDevolvido = text(gsoaptest::kDecimals[4]);
    full->CubagemDevolida = text(gsoaptest::kDecimals[5]);
    auto* nil = soap_new_rt__ItemDevolucao(soap);
    nil->Codigo = text("PA-002");
    ret->ItensDevolvidos->ItemDevolucao = {full, nil};
    list->RetornoDevolucao.push_back(ret);
    response.RetornarViagemDevolucaoResult = list;
    return SOAP_OK;
}

int RouteTrackingService::RetornarNFsEntregues(_rt__RetornarNFsEntregues* request,
                                               _rt__RetornarNFsEntreguesResponse& response) {
    if (refused(request->Login, request->Senha))
        return soap->error;
    // One hour: no result at all; none: an empty list; otherwise one invoice.
    if (request->periodoHoras == 1)
        return SOAP_OK;
    auto* list = soap_new_rt__ArrayOfNotaEntregue(soap);
    // Attached while still empty, which is the whole answer for zero hours. The later push_back
    // still reaches the response because it holds the same pointer.
    response.RetornarNFsEntreguesResult = list;
    if (request->periodoHoras == 0)
        return SOAP_OK;
    auto* nf = soap_new_rt__NotaEntregue(soap);
    nf->Identificador = text(request->CNPJEmissor);
    nf->IdViagem = request->periodoHoras;
    nf->Placa = text("ABC1D23");
    nf->NotaFiscal = text("");
    nf->Serie = 1;
    nf->InicioEntrega = fromMs(gsoaptest::kDeliveryStartMs);
    // The two times end in 123 and 7 milliseconds, that is 123000 and 7000 microseconds, so a
    // fraction with leading zeros is covered too.
    nf->ConclusaoEntrega = fromMs(gsoaptest::kDeliveryEndMs);
    nf->EntregaManual = request->viagemFechadas;
    // The smallest 32-bit int, written as a subtraction because the literal 2147483648 does not
    // fit an int.
    nf->IdOperador = -2147483647 - 1;
    nf->Operador = text(gsoaptest::kWelcome);
    list->NotaEntregue.push_back(nf);
    return SOAP_OK;
}

int RouteTrackingService::RetornarStatusVeiculo(_rt__RetornarStatusVeiculo* request,
                                                _rt__RetornarStatusVeiculoResponse& response) {
    if (refused(request->Login, request->Senha))
        return soap->error;
    // Comes after the account check, so only a call with the right login stalls. The sleep blocks
    // the serving loop, and no other client is answered meanwhile.
    if (request->Placa == gsoaptest::kStalledPlate)
        gsoaptest::stall();
    auto* s = soap_new_rt__StatusVeiculo(soap);
    s->Placa = text(request->Placa);
    s->Status = text("Em trânsito");
    s->CodigoStatus = 3;
    response.RetornarStatusVeiculoResult = s;
    return SOAP_OK;
}
