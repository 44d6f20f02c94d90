// What the route-tracking and transport-management units register: counts per unit, the port
// types' settings, interface order, operation details and the order of the type registrations.
#include "TransportRegistries.h"

#include "platform/soap/SoapCli.h"
#include "soap/SoapUnits.h"

#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace platform::soap;

namespace {

// What one port type must register. The count with the first and last names catches an operation
// that was dropped, added at either end or moved there, without listing them all.
struct PortTypeCase {
    const char* name;
    int operations;
    const char* first;
    const char* last;
};

struct UnitCase {
    const char* unit;
    // In registration order, since the test compares the names as a list.
    std::vector<PortTypeCase> portTypes;
    // Classes that are not the element form of another class. Those are counted apart in
    // elementClasses, so WSNFe registers 87 + 87 = 174 entries of the class kind.
    int classes;
    int elementClasses;
    int enumerations;
    int arrays;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << c.unit;
}

// The table is built on the first call and then lives as long as the program, so the reference
// stays valid for the test registration below, which runs before main.
const std::vector<UnitCase>& unitCases() {
    static const std::vector<UnitCase> cases = {
        {"WSIntegracaoRavex",
         {{"SiviraFullWebServiceSoap", 27, "sgrImportarProgramacao", "CancelarViagemPlanejada"},
          {"SiviraFullWebServiceHttpGet", 11, "sgrCancelaProgramacao", "CancelarViagemPlanejada"},
          {"SiviraFullWebServiceHttpPost", 11, "sgrCancelaProgramacao", "CancelarViagemPlanejada"}},
         31,
         4,
         0,
         16},
        {"WSCargas",
         {{"ICargas", 101, "GerarEncaixeRetira", "AtualizarPrevisaoEntrega"}},
         234,
         234,
         91,
         89},
        {"WSNFe",
         {{"INFe", 34, "BuscarNotasFiscaisVinculadas", "VincularNotaFiscal"}},
         87,
         87,
         50,
         30},
        {"WSCTe", {{"ICTe", 42, "BuscarAverbacaoCTes", "EnviarCTe"}}, 119, 119, 62, 49},
        {"WSMDFe",
         {{"IMDFe", 11, "BuscarMDFes", "AtualizarSituacaoMDFeAquaviario"}},
         47,
         47,
         32,
         17},
    };
    return cases;
}

class UnitCounts : public ::testing::TestWithParam<UnitCase> {};

// Checks one unit from both sides: its port types with their operations, then its registered types
// sorted by kind. Entries of other units are skipped by comparing the unit's name.
TEST_P(UnitCounts, OperationsAndTypesMatchTheServicesTable) {
    const UnitCase& c = GetParam();
    // Registries of this test's own, holding the route-tracking and transport-management units
    // only, so the counts do not depend on what other tests load into the process-wide ones.
    TransportRegistries r;
    QStringList portTypes;
    for (const auto* e : r.invokables.entries()) {
        // The unit names are C strings, so they are compared by their text; equal names need not
        // share an address.
        if (qstrcmp(e->info->unit, c.unit) == 0)
            portTypes << QString::fromUtf8(e->info->name);
    }
    QStringList expected;
    for (const auto& p : c.portTypes)
        expected << QString::fromUtf8(p.name);
    // Comparing the whole list catches a missing port type, an extra one and a changed order at
    // once.
    EXPECT_EQ(portTypes, expected);
    for (const auto& p : c.portTypes) {
        const auto* e = r.invokables.find(QString::fromUtf8(p.name));
        ASSERT_NE(e, nullptr) << p.name;
        // This must stop the test when it fails, because the lines below index the operations
        // array with the expected count, for example operations[100] for the 101 of ICargas.
        ASSERT_EQ(e->info->operationCount, p.operations) << p.name;
        EXPECT_STREQ(e->info->operations[0].name, p.first);
        EXPECT_STREQ(e->info->operations[p.operations - 1].name, p.last);
        // A set drops repeated names, so its size equals the count only if no two operations share
        // a name.
        QSet<QString> names;
        for (int i = 0; i < e->info->operationCount; ++i)
            names.insert(QString::fromUtf8(e->info->operations[i].name));
        EXPECT_EQ(names.size(), p.operations) << "operation names are unique in " << p.name;
    }
    int classes = 0, elementClasses = 0, enumerations = 0, arrays = 0, aliases = 0;
    for (const auto* e : r.types.entries()) {
        if (qstrcmp(e->type->unit, c.unit) != 0)
            continue;
        switch (e->type->kind) {
        // Both forms have the kind Class; a set elementOf marks the element form. Without this
        // split WSIntegracaoRavex would show 35 classes instead of 31 and 4.
        case TypeKind::Class:
            (e->type->elementOf ? elementClasses : classes)++;
            break;
        case TypeKind::Enumeration:
            ++enumerations;
            break;
        case TypeKind::Array:
            ++arrays;
            break;
        case TypeKind::StringAlias:
            ++aliases;
            break;
        }
    }
    EXPECT_EQ(classes, c.classes);
    EXPECT_EQ(elementClasses, c.elementClasses);
    EXPECT_EQ(enumerations, c.enumerations);
    EXPECT_EQ(arrays, c.arrays);
    // The table has no column for string aliases because none of these five units registers one.
    EXPECT_EQ(aliases, 0);
}

// Walks the unit's types in registration order and checks two rules: an element class comes
// directly after the class it stands for, and a class names the items of its literal array
// properties.
TEST_P(UnitCounts, ElementClassFollowsItsClassAndArrayItemNamesFollowTheClass) {
    const UnitCase& c = GetParam();
    TransportRegistries r;
    // The last entry seen of this unit. Entries of other units are skipped before it is updated,
    // so they do not come between a class and its element.
    const TRemotableTypeRegistry::Entry* previous = nullptr;
    for (const auto* e : r.types.entries()) {
        if (qstrcmp(e->type->unit, c.unit) != 0)
            continue;
        if (e->type->elementOf) {
            // An element class cannot be the first entry of its unit; the assertion also keeps the
            // next lines from reading through a null pointer.
            ASSERT_NE(previous, nullptr);
            EXPECT_EQ(previous->type, e->type->elementOf) << e->name.toStdString();
            // The pair shares its namespace and XML name, so the two differ only in the type they
            // register.
            EXPECT_EQ(e->namespaceUri, previous->namespaceUri);
            EXPECT_EQ(e->xmlName, previous->xmlName);
        }
        // The element form is left out here; its own property names are not compared.
        if (e->type->kind == TypeKind::Class && !e->type->elementOf) {
            // Built in the order of the declared properties and compared as a list, so order
            // counts. A class without such arrays must have an empty list.
            QList<QPair<QString, QString>> expected;
            for (int i = 0; i < e->type->propertyCount; ++i) {
                const PropertyInfo& p = e->type->properties[i];
                // The scalar kind is tested first because only a registered property has a type to
                // look into. Arrays in another form, or without an item name, add no entry.
                if (p.type.scalar == Scalar::Registered && p.type.type->kind == TypeKind::Array &&
                    p.type.type->itemName && p.type.type->form == ArrayForm::Literal)
                    expected.append({QString::fromUtf8(p.name),
                                     QStringLiteral("[ArrayItemName=\"%1\"]")
                                         .arg(QString::fromUtf8(p.type.type->itemName))});
            }
            EXPECT_EQ(e->externalPropNames, expected) << e->name.toStdString();
        }
        previous = e;
    }
}

INSTANTIATE_TEST_SUITE_P(Units, UnitCounts, ::testing::ValuesIn(unitCases()),
                         [](const auto& info) { return std::string(info.param.unit); });

TEST(PortTypes, FourteenRegisteredAtLoadInTheModulesUnitOrder) {
    soapunits::initialization();
    soapunits::initialization(); // a repeated initialisation only counts
    QStringList names;
    for (const auto* e : TInvokableClassRegistry::instance().entries())
        names << QString::fromUtf8(e->info->name);
    const QStringList expected = {
        QStringLiteral("ISDMCep"),
        QStringLiteral("SiviraFullWebServiceSoap"),
        QStringLiteral("SiviraFullWebServiceHttpGet"),
        QStringLiteral("SiviraFullWebServiceHttpPost"),
        QStringLiteral("LeitorCarnesWS"),
        QStringLiteral("ICargas"),
        QStringLiteral("INFe"),
        QStringLiteral("ICTe"),
        QStringLiteral("IMDFe"),
        QStringLiteral("InvoiceCareServicesSoap"),
        QStringLiteral("ISDM"),
        QStringLiteral("VisiLog_Rotas_PRO_WSSoap"),
        QStringLiteral("WSTransacional"),
        QStringLiteral("ATMWebSvrPortType"),
    };
    // A second initialisation that registered again would show up here as repeated names, not just
    // as a wrong total.
    EXPECT_EQ(names, expected);
    // Two finalisations answer the two initialisations above, so the count returns to where it was
    // before the test.
    soapunits::finalization();
    soapunits::finalization();
}

// The host's listing: unit, port type, operations, then the unit's classes, element classes,
// enumerations, arrays and string aliases.
TEST(PortTypes, ListingCountsPerPortType) {
    TransportRegistries r;
    // The type counts belong to the unit and not to the port type, so the three Sivira lines all
    // end in 31, 4, 0, 16 and 0 and differ only in the name and the operation count.
    const QStringList expected = {
        QStringLiteral("WSIntegracaoRavex\tSiviraFullWebServiceSoap\t27\t31\t4\t0\t16\t0"),
        QStringLiteral("WSIntegracaoRavex\tSiviraFullWebServiceHttpGet\t11\t31\t4\t0\t16\t0"),
        QStringLiteral("WSIntegracaoRavex\tSiviraFullWebServiceHttpPost\t11\t31\t4\t0\t16\t0"),
        QStringLiteral("WSCargas\tICargas\t101\t234\t234\t91\t89\t0"),
        QStringLiteral("WSNFe\tINFe\t34\t87\t87\t50\t30\t0"),
        QStringLiteral("WSCTe\tICTe\t42\t119\t119\t62\t49\t0"),
        QStringLiteral("WSMDFe\tIMDFe\t11\t47\t47\t32\t17\t0"),
    };
    EXPECT_EQ(SoapCli(r.invokables, r.types).listing(), expected);
}

// The sample arguments of --envelope carry zeros where a required date-time, decimal or object
// would be empty, as for the parameters themselves: every operation prints its envelope.
TEST(PortTypes, EveryOperationPrintsASampleEnvelope) {
    // This test uses the process-wide registries, which reach beyond the transport units, so the
    // units must be initialised first and released at the end.
    soapunits::initialization();
    const SoapCli cli(TInvokableClassRegistry::instance(), TRemotableTypeRegistry::instance());
    int operations = 0;
    for (const auto* e : TInvokableClassRegistry::instance().entries())
        for (int i = 0; i < e->info->operationCount; ++i) {
            // Fresh strings for each operation, so a failure shows the error text of that
            // operation alone.
            QString out, err;
            QTextStream outStream(&out), errStream(&err);
            const int rc = cli.run({QStringLiteral("--envelope"), QString::fromUtf8(e->info->name),
                                    QString::fromUtf8(e->info->operations[i].name)},
                                   outStream, errStream);
            // A text stream may hold back output, so both are flushed before the strings are read.
            outStream.flush();
            errStream.flush();
            EXPECT_EQ(rc, 0) << e->info->name << "." << e->info->operations[i].name << ": "
                             << qPrintable(err);
            // A return code of 0 alone would also accept a run that printed nothing.
            EXPECT_TRUE(out.contains(QLatin1String("Envelope"))) << e->info->name;
            ++operations;
        }
    // Proves that the loops ran over the full catalogue, since with no entries the checks above
    // would pass unseen. The seven port types of TransportRegistries give 27 + 11 + 11 + 101 + 34
    // + 42 + 11 = 237 of these, the other port types the remaining 32.
    EXPECT_EQ(operations, 269);
    soapunits::finalization();
}

struct SettingsCase {
    const char* portType;
    // One operation stands for its port type, as the actions come from a single pattern.
    const char* soapActionOf; // the SOAPAction of this operation
    const char* soapAction;
};

TEST(PortTypes, TransportManagementSettings) {
    TransportRegistries r;
    const std::vector<SettingsCase> cases = {
        {"ICargas", "AtualizarPLPeObejtoPostalCorreios",
         "http://tempuri.org/ICargas/AtualizarPLPeObejtoPostalCorreios"},
        {"INFe", "EnvioNFeColeta", "http://tempuri.org/INFe/EnvioNFeColeta"},
        {"ICTe", "AnularCTe", "http://tempuri.org/ICTe/AnularCTe"},
        {"IMDFe", "ConsultaStatusMDFePorChaveCTe",
         "http://tempuri.org/IMDFe/ConsultaStatusMDFePorChaveCTe"},
    };
    for (const auto& c : cases) {
        const auto* e = r.invokables.find(QString::fromUtf8(c.portType));
        ASSERT_NE(e, nullptr) << c.portType;
        EXPECT_EQ(e->namespaceUri, QStringLiteral("http://tempuri.org/"));
        EXPECT_EQ(e->encoding, QStringLiteral("utf-8"));
        EXPECT_TRUE(e->isDocument());
        EXPECT_EQ(e->soapActionPattern, QStringLiteral("http://tempuri.org/%1/%operationName%")
                                            .arg(QString::fromUtf8(c.portType)));
        // Here the placeholder is replaced by the operation's name, spelled exactly as given, so a
        // misspelt operation has the same misspelling in its action.
        EXPECT_EQ(e->soapAction(QString::fromUtf8(c.soapActionOf)),
                  QString::fromUtf8(c.soapAction));
    }
}

// The operation-detail rules of the transport-management port types, checked on every operation:
// the result element, then one registration per parameter that needs one, in parameter order.
TEST(OperationDetails, EveryTransportOperationFollowsTheRules) {
    TransportRegistries r;
    // Value parameters that the operation tables mark nillable.
    const QSet<QString> nillableValues = {
        QStringLiteral("ICargas.BuscarCargasPorTransportadorV2.naoRetornarCargasComplementares"),
        QStringLiteral("ICargas.AtualizarFaixaTemperatura.faixaInicial"),
        QStringLiteral("ICargas.AtualizarFaixaTemperatura.faixaFinal"),
        QStringLiteral("INFe.EnviarImagemCanhoto.dataEntregaNotaCliente"),
    };
    // Counts the parameters that have a registration of their own, without the result elements.
    int checkedParams = 0;
    for (const char* pt : {"ICargas", "INFe", "ICTe", "IMDFe"}) {
        const auto* e = r.invokables.find(QString::fromUtf8(pt));
        ASSERT_NE(e, nullptr);
        // The loop below reads methods[i] beside operations[i], so the sizes must agree before it
        // starts.
        ASSERT_EQ(e->methods.size(), e->info->operationCount) << pt;
        // Pointers into the registry's own entries, valid because r outlives them and is not
        // changed here.
        QList<const TInvokableClassRegistry::ParamInfo*> params;
        for (const auto& p : e->params)
            params.append(&p);
        // Position in the flat list of registrations, which runs on over all operations of the
        // port type. An operation uses up one entry for each parameter that needs one and then one
        // for its result, so a single missing entry shifts all that follow.
        int next = 0;
        for (int i = 0; i < e->info->operationCount; ++i) {
            const OperationDecl& op = e->info->operations[i];
            const QString opName = QString::fromUtf8(op.name);
            const auto& m = e->methods[i];
            EXPECT_EQ(m.operation, opName);
            EXPECT_EQ(m.options, QStringLiteral("[ReturnName=\"%1Result\"]").arg(opName));
            // The method's flags describe its result, and the result's own registration further
            // down must carry the same ones.
            EXPECT_EQ(m.flags, unsigned(Optional | Nillable)) << opName.toStdString();
            for (int k = 0; k < op.paramCount; ++k) {
                const ParamDecl& p = op.params[k];
                const QString key =
                    QStringLiteral("%1.%2.%3")
                        .arg(QString::fromUtf8(pt), opName, QString::fromUtf8(p.name));
                // Three sorts of parameter have an entry: those of a registered type, strings, and
                // the nillable values listed above. Others are passed over without moving next: in
                // AverbarCarga the parameter numeroOrgemServico has an entry,
                // protocoloIntegracaoCarga has none.
                const bool registered = p.type.scalar == Scalar::Registered;
                if (!registered && p.type.scalar != Scalar::String && !nillableValues.contains(key))
                    continue;
                ASSERT_LT(next, params.size()) << key.toStdString();
                const auto* info = params[next++];
                EXPECT_EQ(info->operation, opName);
                EXPECT_EQ(info->name, QString::fromUtf8(p.name)) << key.toStdString();
                QString options;
                // The default with empty options fits strings and nillable values; a registered
                // type replaces the options below and may clear the flag.
                unsigned flags = Nillable;
                if (registered) {
                    const TypeInfo* t = p.type.type;
                    options =
                        QStringLiteral("[Namespace=\"%1\"").arg(r.types.require(t).namespaceUri);
                    // The bracket is still open here, so the item name can be added before it is
                    // closed, as in [Namespace="...", ArrayItemName="int"].
                    if (t->kind == TypeKind::Array && t->itemName && t->form == ArrayForm::Literal)
                        options += QStringLiteral(", ArrayItemName=\"%1\"")
                                       .arg(QString::fromUtf8(t->itemName));
                    options += QLatin1Char(']');
                    // Enumerations and Base64 arrays are registered without Nillable, unlike
                    // classes and the other arrays.
                    if (t->kind == TypeKind::Enumeration || t->form == ArrayForm::Base64)
                        flags = NoFlag;
                }
                EXPECT_EQ(info->options, options) << key.toStdString();
                EXPECT_EQ(info->flags, flags) << key.toStdString();
                ++checkedParams;
            }
            ASSERT_LT(next, params.size()) << opName.toStdString();
            // The result's entry comes after the parameters, named after the operation:
            // AverbarCarga has AverbarCargaResult.
            const auto* result = params[next++];
            EXPECT_EQ(result->name, opName + QStringLiteral("Result"));
            EXPECT_EQ(
                result->options,
                QStringLiteral(
                    "[Namespace=\"http://schemas.datacontract.org/2004/07/ZIV.WebService\"]"));
            EXPECT_EQ(result->flags, unsigned(Optional | Nillable));
        }
        // The loop shows that the needed entries exist; this shows that none is left over.
        EXPECT_EQ(next, params.size()) << pt << ": no registration beyond the rules";
    }
    // Guards against rules that quietly skip parameters. With one result for each of the 101 + 34
    // + 42 + 11 = 188 operations, the four port types hold 219 + 188 = 407 registrations.
    EXPECT_EQ(checkedParams, 219);
}

struct ParamCase {
    const char* portType;
    const char* operation;
    const char* name;
    // An empty text differs from null: the parameter is registered, but with no options.
    const char* options; // null: not registered
    // Not read when options is null.
    unsigned flags;
};

// The rules test takes its namespaces and item names from the registries themselves, so a wrong
// one there would go unnoticed. The texts written out here catch it.
TEST(OperationDetails, LiteralOptionTexts) {
    TransportRegistries r;
    // Some cases form pairs: faixaInicial of CriarFaixaTemperatura has no registration, while
    // faixaFinal of AtualizarFaixaTemperatura has one because it is nillable.
    const std::vector<ParamCase> cases = {
        {"ICargas", "GerarEncaixeRetira", "carregamentoIntegracao",
         "[Namespace=\"http://schemas.datacontract.org/2004/07/"
         "Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira\"]",
         Nillable},
        {"ICargas", "AgruparCargas", "ProtocoloCargas",
         "[Namespace=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\", "
         "ArrayItemName=\"int\"]",
         Nillable},
        {"ICargas", "VincularCargas", "protocolos",
         "[Namespace=\"http://schemas.datacontract.org/2004/07/"
         "Dominio.ObjetosDeValor.WebService.Carga\", ArrayItemName=\"Protocolos\"]",
         Nillable},
        {"ICargas", "AverbarCarga", "forma",
         "[Namespace=\"http://schemas.datacontract.org/2004/07/Dominio.Enumeradores\"]", NoFlag},
        {"ICargas", "AverbarCarga", "numeroOrgemServico", "", Nillable},
        {"ICargas", "AverbarCarga", "novoValorMercadoria", nullptr, 0},
        {"ICargas", "AverbarCarga", "protocoloIntegracaoCarga", nullptr, 0},
        {"ICargas", "EncerrarCarga", "ObservacaoEncerramento", "", Nillable},
        {"ICargas", "CriarFaixaTemperatura", "faixaInicial", nullptr, 0},
        {"ICargas", "AtualizarFaixaTemperatura", "faixaFinal", "", Nillable},
        {"ICargas", "BuscarCargasPorTransportadorV2", "naoRetornarCargasComplementares", "",
         Nillable},
        {"INFe", "EnviarArquivoXMLNFe", "arquivo",
         "[Namespace=\"http://schemas.microsoft.com/Message\"]", NoFlag},
        {"INFe", "EnvioNFeColeta", "listaChaves",
         "[Namespace=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\", "
         "ArrayItemName=\"string\"]",
         Nillable},
        {"INFe", "EnvioNFeColeta", "taraContainer", nullptr, 0},
        {"INFe", "EnviarImagemCanhoto", "dataEntregaNotaCliente", "", Nillable},
        {"ICTe", "BuscarCTes", "tipoDocumentoRetorno",
         "[Namespace=\"http://schemas.datacontract.org/2004/07/"
         "Dominio.ObjetosDeValor.Embarcador.Enumeradores\"]",
         NoFlag},
        {"ICTe", "AnularCTe", "valorCTeSustituicao", nullptr, 0},
        {"ICTe", "AnularCTe", "observacaoCTeSustituicao", "", Nillable},
        {"ICTe", "IntegrarDadosCTesAnteriores", "Ctes",
         "[Namespace=\"http://schemas.datacontract.org/2004/07/"
         "Dominio.ObjetosDeValor.Embarcador.CTe\", ArrayItemName=\"CTe\"]",
         Nillable},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", "statusMDFe",
         "[Namespace=\"http://schemas.datacontract.org/2004/07/Dominio.Enumeradores\"]", NoFlag},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", "dataEvento", nullptr, 0},
        {"IMDFe", "BuscarMDFes", "tipoDocumentoRetorno",
         "[Namespace=\"http://schemas.datacontract.org/2004/07/"
         "Dominio.ObjetosDeValor.Embarcador.Enumeradores\"]",
         NoFlag},
    };
    for (const auto& c : cases) {
        const auto* e = r.invokables.find(QString::fromUtf8(c.portType));
        ASSERT_NE(e, nullptr);
        const auto* info = e->paramInfo(QString::fromUtf8(c.operation), QString::fromUtf8(c.name));
        const std::string what = std::string(c.operation) + "." + c.name;
        // The expected answer is that the lookup finds nothing, so the case ends here, before info
        // is read.
        if (!c.options) {
            EXPECT_EQ(info, nullptr) << what;
            continue;
        }
        ASSERT_NE(info, nullptr) << what;
        EXPECT_EQ(info->options, QString::fromUtf8(c.options)) << what;
        EXPECT_EQ(info->flags, c.flags) << what;
    }
}

// These port types rely on the defaults alone: neither a result name nor a parameter option is
// registered, which is why the rules test above leaves them out.
TEST(OperationDetails, RouteTrackingRegistersNone) {
    TransportRegistries r;
    for (const char* pt : {"SiviraFullWebServiceSoap", "SiviraFullWebServiceHttpGet",
                           "SiviraFullWebServiceHttpPost"}) {
        const auto* e = r.invokables.find(QString::fromUtf8(pt));
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->methods.isEmpty()) << pt;
        EXPECT_TRUE(e->params.isEmpty()) << pt;
    }
}

// Names and parameter names are wire names, misspellings included.
TEST(WireNames, SpelledAsTheServiceSpellsThem) {
    TransportRegistries r;
    struct Case {
        const char* portType;
        const char* operation;
        // The full list in declaration order, so a parameter added, lost or moved fails the case
        // as a misspelling does.
        std::vector<const char*> params;
    };
    const std::vector<Case> cases = {
        {"ICargas", "AtualizarPLPeObejtoPostalCorreios", {"postagensCorreios"}},
        {"ICargas",
         "InformarSinitroAvariaCarga",
         {"protocoloIntegracaoCarga", "codigoBooking", "numeroBooking", "codigoOrdemServico",
          "numeroOrgemServico", "chaveCTe"}},
        {"ICargas", "BuscaTiposDeOperacao", {"inicio", "limite"}},
        {"ICargas", "EncerrarCarga", {"protocoloIntegracaoCarga", "ObservacaoEncerramento"}},
        {"ICargas",
         "AverbarCarga",
         {"protocoloIntegracaoCarga", "codigoBooking", "numeroBooking", "codigoOrdemServico",
          "numeroOrgemServico", "forma", "novoValorMercadoria"}},
        {"INFe",
         "EnviarImagemCanhoto",
         {"latitude", "longitude", "usuario", "canhoto", "tokenImagem", "dataEntregaNotaCliente",
          "chaveNFe", "numeroNota", "serieNota", "cnpjCpfEmissor"}},
        {"ICTe",
         "AnularCTe",
         {"protocoloCTe", "dataEventoDesacordo", "valorCTeSustituicao", "cnpjTomador",
          "observacaoCTeAnulacao", "observacaoCTeSustituicao"}},
        {"IMDFe",
         "AtualizarSituacaoMDFeAquaviario",
         {"chaveMDFe", "statusMDFe", "protocolo", "dataEvento", "mensagemRetornoSefaz", "motivo"}},
        {"SiviraFullWebServiceSoap",
         "sgrCancelaProgramacao",
         {"Login", "Senha", "CNPJUnidade", "IdUnidade", "cdProgramacao", "cdMotivoCancelaProg",
          "dsDetalhamentoCancela", "dsEmail"}},
    };
    for (const auto& c : cases) {
        const auto* e = r.invokables.find(QString::fromUtf8(c.portType));
        ASSERT_NE(e, nullptr);
        const OperationDecl* op = e->operation(QString::fromUtf8(c.operation));
        // Stops the test if the operation's own name is not found, since its parameters are read
        // next.
        ASSERT_NE(op, nullptr) << c.operation;
        // Copied into std::string so that the comparison goes by text; vectors of char pointers
        // would compare addresses.
        std::vector<std::string> got, want;
        for (int k = 0; k < op->paramCount; ++k)
            got.emplace_back(op->params[k].name);
        for (const char* p : c.params)
            want.emplace_back(p);
        EXPECT_EQ(got, want) << c.operation;
    }
}

} // namespace
