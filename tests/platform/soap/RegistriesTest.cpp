// What the registration steps record, read back through the registries.
#include "SoapTestSupport.h"
#include "SoapTestUnit.h"

#include "platform/soap/SoapError.h"
#include "soap/SoapUnits.h"
#include "soap/WS_CEP/WS_CEP.h"
#include "soap/WS_PamCard/WS_PamCard.h"

#include <gtest/gtest.h>

using namespace platform::soap;

namespace {

// These tests read registry entries back by port type name or type info and compare them with the
// expected namespaces, SOAP actions, options, flags and order. Most of them build a SoapRegistries
// of their own, which already holds the entries once constructed. Others start from a bare
// TInvokableClassRegistry or TRemotableTypeRegistry, so that a single registration step, or its
// failure, can be seen alone. One test works on the process-wide instances instead and compares
// entry counts around repeated unit initialisation. The table rows of expected values drive one
// parameterised test, a run per port type.
struct PortTypeCase {
    // Serves twice: as the lookup key in the registry and as the suffix of the generated test
    // name.
    const char* portType;
    const char* unit;
    const char* ns; // null: a deployment setting
    // The action expected for the operation name "ConsultaCep", with the name already filled in;
    // empty where the action must come out empty.
    const char* soapAction;
    bool document;
    const char* encoding;
    int operations;
};

// The services table of the module, for the seven small services.
const PortTypeCase kPortTypes[] = {
    {"ISDMCep", "WS_CEP", "urn:U_SDM-ISDMCep", "urn:U_SDM-ISDMCep#ConsultaCep", false, "utf-8", 9},
    {"LeitorCarnesWS", "WSIntegracaoSafeTrace", nullptr, "", true, "UTF-8", 1},
    {"InvoiceCareServicesSoap", "InvoiceCareServices1", "http://tempuri.org/",
     "http://tempuri.org/ConsultaCep", true, "utf-8", 2},
    {"ISDM", "WS_MDE", "urn:U_SDM-ISDM", "urn:U_SDM-ISDM#ConsultaCep", false, "utf-8", 9},
    {"VisiLog_Rotas_PRO_WSSoap", "U_RoterizacaoVisilogWS", "http://tempuri.org/",
     "http://tempuri.org/ConsultaCep", true, "utf-8", 3},
    {"WSTransacional", "WS_PamCard", nullptr, "", true, "", 1},
    {"ATMWebSvrPortType", "U_AverbacaoSeguroATM", "urn:ATMWebSvr", "urn:ATMWebSvr#ConsultaCep",
     false, "ISO-8859-1", 7},
};

// Holds no state; TEST_P needs a fixture type that carries the parameter type.
class PortTypes : public ::testing::TestWithParam<PortTypeCase> {};

TEST_P(PortTypes, RecordsNamespaceActionStyleAndEncoding) {
    const PortTypeCase& c = GetParam();
    SoapRegistries r;
    const auto* e = r.invokables.find(QString::fromUtf8(c.portType));
    // An ASSERT rather than an EXPECT, because the lines below dereference the entry.
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->info->unit, c.unit);
    if (c.ns)
        EXPECT_EQ(e->namespaceUri, QString::fromUtf8(c.ns));
    else
        EXPECT_TRUE(e->namespaceUri.startsWith(QLatin1String("http://")));
    // The action of an operation named like one of another service shows plain substitution.
    EXPECT_EQ(e->soapAction(QStringLiteral("ConsultaCep")), QString::fromUtf8(c.soapAction));
    EXPECT_EQ(e->isDocument(), c.document);
    EXPECT_EQ(e->encoding, QString::fromUtf8(c.encoding));
    EXPECT_EQ(e->info->operationCount, c.operations);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// a new row needs a port type name that meets both rules.
INSTANTIATE_TEST_SUITE_P(SmallServices, PortTypes, ::testing::ValuesIn(kPortTypes),
                         [](const auto& info) { return std::string(info.param.portType); });

TEST(Registries, PortTypesInTheModuleUnitOrder) {
    SoapRegistries r;
    QStringList names;
    for (const auto* e : r.invokables.entries())
        names << QString::fromUtf8(e->info->name);
    // The comparison is exact: the seven services in table order, then the two test interfaces.
    // Adding, dropping or moving a registered port type means changing this list too.
    EXPECT_EQ(names, (strings({"ISDMCep", "LeitorCarnesWS", "InvoiceCareServicesSoap", "ISDM",
                               "VisiLog_Rotas_PRO_WSSoap", "WSTransacional", "ATMWebSvrPortType",
                               "ITeste", "ITesteRpc"})));
}

TEST(Registries, SoapActionSubstitutesTheOperationNameOnly) {
    SoapRegistries r;
    const auto* e = r.invokables.find(QStringLiteral("ISDM"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->soapAction(QStringLiteral("AS_GetRecords")),
              QStringLiteral("urn:U_SDM-ISDM#AS_GetRecords"));
    TInvokableClassRegistry own;
    // The interface has to be registered before its default action; on an empty registry the next
    // call would throw.
    own.RegisterInterface(WS_CEP::ISDMCep, QStringLiteral("urn:x"), QStringLiteral("utf-8"));
    // Two placeholders in the right case and one with a capital O. With "Op_1" the first two are
    // replaced, even inside other text ("a...b" gives "aOp_1b"), and the third stays as written,
    // so matching is case-sensitive and covers repeated occurrences.
    own.RegisterDefaultSOAPAction(
        WS_CEP::ISDMCep, QStringLiteral("a%operationName%b/%operationName%/%OperationName%"));
    EXPECT_EQ(own.find(&WS_CEP::ISDMCep)->soapAction(QStringLiteral("Op_1")),
              QStringLiteral("aOp_1b/Op_1/%OperationName%"));
    // A second registration replaces the first pattern, and an empty pattern gives an empty action
    // instead of falling back to the operation name.
    own.RegisterDefaultSOAPAction(WS_CEP::ISDMCep, QString());
    EXPECT_EQ(own.find(&WS_CEP::ISDMCep)->soapAction(QStringLiteral("Op_1")), QString());
}

TEST(Registries, TollVoucherOperationDetails) {
    SoapRegistries r;
    const auto* e = r.invokables.find(QStringLiteral("WSTransacional"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->methods.size(), 1);
    EXPECT_EQ(e->methods[0].options, QStringLiteral("[ReturnName=\"return\"]"));
    EXPECT_EQ(e->methods[0].flags, unsigned(Optional | Unqualified));
    EXPECT_EQ(e->returnName(QStringLiteral("execute")), QStringLiteral("return"));
    // The result is stored as a parameter entry as well, after the real argument, under the name
    // that returnName gives.
    ASSERT_EQ(e->params.size(), 2);
    EXPECT_EQ(e->params[0].name, QStringLiteral("arg0"));
    EXPECT_EQ(e->params[0].flags, unsigned(Unqualified));
    EXPECT_EQ(e->params[1].name, QStringLiteral("return"));
    EXPECT_EQ(e->params[1].arrayItemName, QStringLiteral("fields"));
    EXPECT_EQ(e->params[1].flags, unsigned(Optional | Unqualified));
}

TEST(Registries, DefaultReturnNamesWithoutDetails) {
    SoapRegistries r;
    // With no return name given here, the default follows the style: the port type marked document
    // in the table gets the operation name plus "Result", the other one plain "return".
    EXPECT_EQ(r.invokables.find(QStringLiteral("InvoiceCareServicesSoap"))
                  ->returnName(QStringLiteral("ObterDadosNFe")),
              QStringLiteral("ObterDadosNFeResult"));
    EXPECT_EQ(
        r.invokables.find(QStringLiteral("ISDM"))->returnName(QStringLiteral("XmlArmazenado")),
        QStringLiteral("return"));
}

TEST(Registries, TransportRulesForOperationDetails) {
    SoapRegistries r;
    const auto* e = r.invokables.find(QStringLiteral("ITeste"));
    ASSERT_NE(e, nullptr);
    const QString op = QStringLiteral("EnviarPedido");
    const auto* m = e->methodInfo(op);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->options, QStringLiteral("[ReturnName=\"EnviarPedidoResult\"]"));
    // paramInfo gives null for a parameter with no recorded details, which differs from an entry
    // whose flags are 0: "valor" has no entry, while "situacao" has one with no flags set.
    const auto* pedido = e->paramInfo(op, QStringLiteral("pedido"));
    ASSERT_NE(pedido, nullptr);
    EXPECT_EQ(pedido->options,
              QStringLiteral("[Namespace=\"http://schemas.datacontract.org/2004/07/"
                             "Teste.Pedidos\"]"));
    EXPECT_EQ(pedido->flags, unsigned(Nillable));
    const auto* situacao = e->paramInfo(op, QStringLiteral("situacao"));
    ASSERT_NE(situacao, nullptr);
    EXPECT_EQ(situacao->flags, 0u);
    EXPECT_EQ(e->paramInfo(op, QStringLiteral("valor")), nullptr) << "decimals need none";
    EXPECT_EQ(e->paramInfo(op, QStringLiteral("quantidade")), nullptr);
    EXPECT_EQ(e->paramInfo(op, QStringLiteral("codigo"))->flags, unsigned(Nillable));
    const auto* result = e->paramInfo(op, QStringLiteral("EnviarPedidoResult"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->flags, unsigned(Optional | Nillable));
    // The namespace can also be read from its own field, apart from the options text checked for
    // "pedido".
    EXPECT_EQ(result->namespaceUri,
              QStringLiteral("http://schemas.datacontract.org/2004/07/ZIV.WebService"));
    const auto* codigos = e->paramInfo(QStringLiteral("EnviarCodigos"), QStringLiteral("codigos"));
    EXPECT_EQ(codigos->options,
              QStringLiteral("[Namespace=\"http://schemas.microsoft.com/2003/10/Serialization/"
                             "Arrays\", ArrayItemName=\"int\"]"));
    const auto* stream = e->paramInfo(QStringLiteral("EnviarCodigos"), QStringLiteral("arquivo"));
    EXPECT_EQ(stream->options,
              QStringLiteral("[Namespace=\"http://schemas.microsoft.com/Message\"]"));
    EXPECT_EQ(stream->flags, 0u);
    // Order: each operation's method info, then its parameters in order, the result last.
    QStringList order;
    // The params list is flat and spans the operations of the interface, so it is filtered by
    // operation before the order is compared.
    for (const auto& p : e->params)
        if (p.operation == op)
            order << p.name;
    EXPECT_EQ(order, (strings({"pedido", "situacao", "codigo", "EnviarPedidoResult"})));
}

TEST(Registries, TypesWithNamesNamespacesAndItemNames) {
    SoapRegistries r;
    const auto* holder = r.types.find(&SoapTestUnit::Holder::soapTypeInfo);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->xmlName, QStringLiteral("Pedido"));
    EXPECT_EQ(holder->namespaceUri,
              QStringLiteral("http://schemas.datacontract.org/2004/07/Teste.Pedidos"));
    EXPECT_EQ(
        r.types.externalItemName(&SoapTestUnit::Holder::soapTypeInfo, QStringLiteral("Items")),
        QStringLiteral("Child"));
    EXPECT_EQ(
        r.types.externalItemName(&SoapTestUnit::Holder::soapTypeInfo, QStringLiteral("Codigos")),
        QStringLiteral("int"));
    // Element classes: the XML name, numbered where the unit already uses it.
    const auto* pais = r.types.find(&SoapTestUnit::Pais::soapTypeInfo);
    ASSERT_NE(pais, nullptr);
    EXPECT_EQ(pais->xmlName, QStringLiteral("Pais"));
    // The element class points to the class it stands for: Pais keeps the plain name and refers to
    // Pais2.
    EXPECT_EQ(SoapTestUnit::Pais::soapTypeInfo.elementOf, &SoapTestUnit::Pais2::soapTypeInfo);
    const auto* child2 = r.types.find(&SoapTestUnit::Child2::soapTypeInfo);
    ASSERT_NE(child2, nullptr);
    EXPECT_EQ(child2->xmlName, QStringLiteral("Child"));
    // Two classes share one XML name in the same namespace, so the lookup by XML name returns a
    // list and not a single entry.
    EXPECT_EQ(r.types.findXml(child2->namespaceUri, QStringLiteral("Child")).size(), 2);
    // Registration order: the array items' class, its array, then the owner with its
    // RegisterExternalPropName, then its element class.
    QStringList names;
    for (const auto* t : r.types.entries())
        if (qstrcmp(t->type->unit, "SoapTestUnit") == 0)
            names << t->name;
    // Only the first eight names of this unit are fixed; later ones may change freely. With fewer
    // than eight, mid returns a shorter list and the comparison fails.
    EXPECT_EQ(names.mid(0, 8), (strings({"Situacao", "Pais2", "Pais", "Child", "Child2", "Conjunto",
                                         "Conjunto2", "ArrayOfChild"})));
    const auto* enumEntry = r.types.find(&SoapTestUnit::Situacao_Info);
    EXPECT_FALSE(enumEntry->classRegistration);
}

TEST(Registries, PerUnitCounterRegistersOnce) {
    // The process registries: the module's start-up may run the initialisation again. All
    // units first, so the process registries keep the module's order whichever test runs first.
    soapunits::initialization();
    // Counts are compared relative to this point because the process registries outlive the test
    // and may already be filled.
    const qsizetype before = TInvokableClassRegistry::instance().entries().size();
    WS_PamCard::initialization();
    const qsizetype once = TInvokableClassRegistry::instance().entries().size();
    WS_PamCard::initialization();
    WS_PamCard::finalization();
    // Neither the repeated initialisation nor the one finalisation changes the number of entries.
    EXPECT_EQ(TInvokableClassRegistry::instance().entries().size(), once);
    // The difference is 0 if the unit was registered before the first count, and 1 if its first
    // call above did it.
    EXPECT_LE(once - before, 1);
    EXPECT_NE(TInvokableClassRegistry::instance().find(QStringLiteral("WSTransacional")), nullptr);
    const qsizetype types = TRemotableTypeRegistry::instance().entries().size();
    WS_PamCard::initialization();
    EXPECT_EQ(TRemotableTypeRegistry::instance().entries().size(), types);
    WS_PamCard::finalization();
    soapunits::finalization();
}

TEST(Registries, RegistrationsNamingUnknownThingsFail) {
    TInvokableClassRegistry inv;
    EXPECT_THROW(inv.RegisterDefaultSOAPAction(WS_CEP::ISDMCep, QString()), SoapError);
    inv.RegisterInterface(WS_CEP::ISDMCep, QStringLiteral("urn:x"), QStringLiteral("utf-8"));
    // The interface is known from here on, so the unknown operation name is what makes this throw.
    EXPECT_THROW(inv.RegisterMethodInfo(WS_CEP::ISDMCep, QStringLiteral("Nada"), {}, {}, 0),
                 SoapError);
    EXPECT_THROW(inv.RegisterParamInfo(WS_CEP::ISDMCep, QStringLiteral("ConsultaCep"),
                                       QStringLiteral("nada"), {}, {}, 0),
                 SoapError);
    // Differs from the accepted form [ReturnName="return"] in the missing quotes: a malformed
    // options text is rejected at registration, not when it is read.
    EXPECT_THROW(inv.RegisterMethodInfo(WS_CEP::ISDMCep, QStringLiteral("ConsultaCep"), {},
                                        QStringLiteral("[ReturnName=unquoted]"), 0),
                 SoapError);
    // Left empty on purpose: details for a type that was not registered first must throw, even
    // though its type info exists.
    TRemotableTypeRegistry types;
    EXPECT_THROW(
        types.RegisterExternalPropName(WS_CEP::CepStruct::soapTypeInfo, QStringLiteral("cep"), {}),
        SoapError);
    EXPECT_THROW(types.RegisterXSInfo(WS_CEP::CepStruct::soapTypeInfo, {}, {}), SoapError);
}

TEST(Registries, CargoInsuranceRegistrationTakesItsFortyNineParameters) {
    SoapRegistries r;
    const auto* e = r.invokables.find(QStringLiteral("ATMWebSvrPortType"));
    const OperationDecl* op = e->operation(QStringLiteral("averbaATM"));
    ASSERT_NE(op, nullptr);
    // Must hold before index 48, the last of the 49, is read below.
    ASSERT_EQ(op->paramCount, 49);
    EXPECT_STREQ(op->params[0].name, "usuario");
    EXPECT_STREQ(op->params[3].name, "Serie");
    EXPECT_STREQ(op->params[48].name, "TipoDeViagem");
    // The parameter name is streamed into the message, so a failure tells which of the 49 has
    // another type.
    for (int i = 0; i < op->paramCount; ++i)
        EXPECT_EQ(op->params[i].type.scalar, Scalar::String) << op->params[i].name;
}

} // namespace
