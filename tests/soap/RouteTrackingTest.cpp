// The route and delivery tracking unit: three port types over one set of types in the
// service's own namespace, which is a deployment setting.
#include "TransportRegistries.h"

#include "platform/soap/SoapError.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"
#include "soap/WSIntegracaoRavex/WSIntegracaoRavex.h"

#include <QDomDocument>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

using namespace platform::soap;

namespace {

// Expected wherever a test leaves the namespace setting unset. The request tests below look up
// elements by this exact string.
const QString kDefaultNs = QStringLiteral("http://localhost/sivirafull/Service.asmx");

// Local names of the direct children in document order, so comparing the list checks which fields
// are present and also their sequence.
QStringList names(const QDomElement& parent) {
    QStringList out;
    for (const auto& e : childElements(parent))
        out << e.localName();
    return out;
}

// Hands back a raw heap object. The tests pass it straight to a setter and do not delete it
// themselves.
TXSDateTime* dateTime(const char* text) {
    auto* d = new TXSDateTime;
    d->XSToNative(QString::fromUtf8(text));
    return d;
}

// Holds an environment variable for one scope. The destructor removes the variable rather than
// putting an earlier value back, so tests that run afterwards see no setting.
class EnvGuard {
public:
    // Only the pointer to the name is kept, so the name must outlive the guard; a string literal
    // does.
    EnvGuard(const char* name, const QByteArray& value) : m_name(name) { qputenv(name, value); }
    ~EnvGuard() { qunsetenv(m_name); }

private:
    const char* m_name;
};

TEST(RouteTracking, ServiceNamespaceIsASettingForPortTypesAndTypes) {
    const QString ns = QStringLiteral("https://tracking.example.net/sivirafull/Service.asmx");
    // Set before the registries are built, so the value is already in place when they are
    // constructed.
    EnvGuard env("VELTA_SOAP_ROUTETRACKINGNAMESPACE", ns.toUtf8());
    TransportRegistries r;
    const auto* soap = r.invokables.find(QStringLiteral("SiviraFullWebServiceSoap"));
    ASSERT_NE(soap, nullptr);
    EXPECT_EQ(soap->namespaceUri, ns);
    EXPECT_TRUE(soap->isDocument());
    EXPECT_EQ(soap->encoding, QStringLiteral("utf-8"));
    // The action is the namespace, a slash and the operation name, here ending in
    // Service.asmx/Autenticar, so it moves with the setting too.
    EXPECT_EQ(soap->soapAction(QStringLiteral("Autenticar")), ns + QStringLiteral("/Autenticar"));
    // The two HTTP port types share the namespace and encoding but are not document style. Their
    // action pattern is empty, so the action stays empty even for an operation they do have.
    for (const char* http : {"SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost"}) {
        const auto* e = r.invokables.find(QString::fromUtf8(http));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->namespaceUri, ns);
        EXPECT_FALSE(e->isDocument()) << http;
        EXPECT_TRUE(e->soapActionPattern.isEmpty()) << http;
        EXPECT_TRUE(e->soapAction(QStringLiteral("Autenticar")).isEmpty());
        EXPECT_EQ(e->encoding, QStringLiteral("utf-8"));
    }
    // Counting the matches keeps the loop from passing when the unit filter finds nothing.
    int types = 0;
    for (const auto* e : r.types.entries()) {
        // The registry holds the types of several units, and the setting concerns this one only.
        if (qstrcmp(e->type->unit, "WSIntegracaoRavex") == 0) {
            EXPECT_EQ(e->namespaceUri, ns) << e->name.toStdString();
            ++types;
        }
    }
    // 51 entries in all. Adding or removing a registered type in the unit means changing this sum.
    EXPECT_EQ(types, 31 + 4 + 16);
}

// Relies on the variable being absent from the process environment, which EnvGuard ensures after
// the test above has used it.
TEST(RouteTracking, DefaultNamespaceWithoutSetting) {
    TransportRegistries r;
    EXPECT_EQ(r.invokables.find(QStringLiteral("SiviraFullWebServiceSoap"))->namespaceUri,
              kDefaultNs);
    EXPECT_EQ(r.type("WSIntegracaoRavex", QStringLiteral("Viagem")).namespaceUri, kDefaultNs);
}

TEST(RouteTracking, HttpPortTypesTakeEveryParameterAsAString) {
    TransportRegistries r;
    for (const char* http : {"SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost"}) {
        const auto* e = r.invokables.find(QString::fromUtf8(http));
        const auto* soap = r.invokables.find(QStringLiteral("SiviraFullWebServiceSoap"));
        for (int i = 0; i < e->info->operationCount; ++i) {
            const OperationDecl& op = e->info->operations[i];
            // The SOAP counterpart is found by name, not by index, so the port types may list
            // their operations in different orders.
            const OperationDecl* twin = soap->operation(QString::fromUtf8(op.name));
            ASSERT_NE(twin, nullptr) << op.name;
            // Must stop the test on a mismatch, because the loop below indexes both parameter
            // arrays with the same k.
            ASSERT_EQ(op.paramCount, twin->paramCount) << op.name;
            for (int k = 0; k < op.paramCount; ++k) {
                EXPECT_STREQ(op.params[k].name, twin->params[k].name);
                // Only the names have to agree with the SOAP operation. The type on the HTTP side
                // is a string even where SOAP declares a number, a date or a class.
                EXPECT_EQ(op.params[k].type.scalar, Scalar::String)
                    << op.name << "." << op.params[k].name;
            }
            // Same XML result types; the arrays are the HTTP port types' own declarations.
            if (op.result.scalar == Scalar::Registered) {
                // Compares XML name and namespace instead of the type pointers, since the two
                // sides may use different classes for one XML type: RetornarAnomalias gives
                // ArrayOfAnomalia over HTTP and ArrayOfAnomalia2 over SOAP, both named
                // ArrayOfAnomalia in XML.
                EXPECT_EQ(r.types.require(op.result.type).xmlName,
                          r.types.require(twin->result.type).xmlName);
                EXPECT_EQ(r.types.require(op.result.type).namespaceUri,
                          r.types.require(twin->result.type).namespaceUri);
            } else {
                // A result that is not a registered type has no XML name to look up, so the scalar
                // kind is compared directly.
                EXPECT_EQ(op.result.scalar, twin->result.scalar);
            }
        }
    }
}

TEST(RouteTracking, EveryOperationStartsWithTheAccount) {
    TransportRegistries r;
    for (const char* pt : {"SiviraFullWebServiceSoap", "SiviraFullWebServiceHttpGet",
                           "SiviraFullWebServiceHttpPost"}) {
        const auto* e = r.invokables.find(QString::fromUtf8(pt));
        for (int i = 0; i < e->info->operationCount; ++i) {
            const OperationDecl& op = e->info->operations[i];
            // Guards the two fixed indexes below; an operation with fewer parameters ends the test
            // here.
            ASSERT_GE(op.paramCount, 2);
            EXPECT_STREQ(op.params[0].name, "Login");
            EXPECT_STREQ(op.params[1].name, "Senha");
        }
    }
}

// One XML type can have two C++ classes in this unit. The second takes a 2 in its class name, but
// its XML name stays without the number, so an XML name alone does not identify a class.
TEST(RouteTracking, DuplicateDeclarationsOfOneXmlType) {
    TransportRegistries r;
    struct Case {
        const char* first;
        const char* second;
    };
    for (const auto& c :
         {Case{"ReturnDataset", "ReturnDataset2"}, Case{"ArrayOfAnomalia", "ArrayOfAnomalia2"},
          Case{"ArrayOfNotaEntregue", "ArrayOfNotaEntregue2"},
          Case{"ArrayOfRetornoDevolucao", "ArrayOfRetornoDevolucao2"}}) {
        const auto& a = r.type("WSIntegracaoRavex", QString::fromUtf8(c.first));
        const auto& b = r.type("WSIntegracaoRavex", QString::fromUtf8(c.second));
        EXPECT_EQ(a.xmlName, b.xmlName);
        EXPECT_EQ(a.xmlName, QString::fromUtf8(c.first));
        // Distinct type information shows these are two real declarations and not one class
        // registered under two names.
        EXPECT_NE(a.type, b.type);
    }
    const auto* soap = r.invokables.find(QStringLiteral("SiviraFullWebServiceSoap"));
    const auto* get = r.invokables.find(QStringLiteral("SiviraFullWebServiceHttpGet"));
    // Which of the two classes an operation returns depends on the port type: SOAP uses the
    // numbered one, HTTP GET the plain one. Swapping them would keep the XML the same but change
    // the C++ type callers receive.
    EXPECT_STREQ(soap->operation(QStringLiteral("RetornarAnomalias"))->result.type->name,
                 "ArrayOfAnomalia2");
    EXPECT_STREQ(get->operation(QStringLiteral("RetornarAnomalias"))->result.type->name,
                 "ArrayOfAnomalia");
    EXPECT_STREQ(soap->operation(QStringLiteral("sgrAdicionarProgramacao"))->result.type->name,
                 "sgrAdicionarProgramacaoResult");
    // Index 2 is the position of the dataset among the declared properties. A property inserted
    // before it shifts the index and this check must follow.
    EXPECT_STREQ(
        WSIntegracaoRavex::sgrAdicionarProgramacaoResult::soapProperties[2].type.type->name,
        "ReturnDataset");
    EXPECT_STREQ(WSIntegracaoRavex::sgrEditarProgramacaoResult::soapProperties[2].type.type->name,
                 "ReturnDataset2");
    // Element classes only for the four types the schema names as elements.
    QStringList elements;
    // Each element class is recorded with the data class it stands for, so Retorno>Retorno2 reads
    // as element class Retorno over data class Retorno2.
    for (const auto* e : r.types.entries()) {
        if (qstrcmp(e->type->unit, "WSIntegracaoRavex") == 0 && e->type->elementOf)
            elements << e->name + QLatin1Char('>') + QString::fromUtf8(e->type->elementOf->name);
    }
    // Sorted so that the comparison does not depend on the order of registration.
    elements.sort();
    EXPECT_EQ(
        elements,
        (QStringList{
            QStringLiteral("Retorno>Retorno2"), QStringLiteral("StatusVeiculo>StatusVeiculo2"),
            QStringLiteral("sgrCancelaProgramacaoResult>sgrCancelaProgramacaoResult2"),
            QStringLiteral("sgrRetornaReservasClienteResult>sgrRetornaReservasClienteResult2")}));
}

TEST(RouteTracking, IntegerWidthsAndWireSpellings) {
    // Checked at compile time on the getter's return type. The same field name has different
    // widths by class: Sequencia is an unsigned byte in Item but a signed 16-bit number in
    // Entrega, so -2 fits a delivery and not an item.
    static_assert(
        std::is_same_v<decltype(std::declval<WSIntegracaoRavex::Item>().Sequencia()), quint8>);
    static_assert(
        std::is_same_v<decltype(std::declval<WSIntegracaoRavex::Entrega>().Sequencia()), qint16>);
    static_assert(
        std::is_same_v<decltype(std::declval<WSIntegracaoRavex::NotaFiscal>().Sequencia()),
                       qint16>);
    static_assert(
        std::is_same_v<decltype(std::declval<WSIntegracaoRavex::Entrega>().QtdCaixas()), qint32>);
    TransportRegistries r;
    // Property names in declaration order, which lets the checks below test position as well as
    // spelling.
    auto propertyNames = [&](const char* cls) {
        QStringList out;
        const TypeInfo* t = r.type("WSIntegracaoRavex", QString::fromUtf8(cls)).type;
        for (int i = 0; i < t->propertyCount; ++i)
            out << QString::fromUtf8(t->properties[i].name);
        return out;
    };
    // Orderm is the name the contract uses on the wire. Tidying the spelling would rename the
    // element.
    EXPECT_EQ(propertyNames("CoordenadaRoteiro"),
              (QStringList{QStringLiteral("Latitude"), QStringLiteral("Longitude"),
                           QStringLiteral("Orderm")}));
    EXPECT_TRUE(propertyNames("ItemDevolucao").contains(QStringLiteral("CubagemDevolida")));
    const QStringList table = propertyNames("Table1");
    const auto at4 = table.indexOf(QStringLiteral("NRCONTROLEPROGRAMACAO4"));
    // indexOf gives -1 for a missing name, and at4 + 1 would then point at the first column, so
    // the test stops here.
    ASSERT_GE(at4, 0);
    // The column after 4 is 6; there is no 5 between them. value() returns an empty string past
    // the end, so a missing neighbour fails the comparison instead of reading out of range.
    EXPECT_EQ(table.value(at4 + 1), QStringLiteral("NRCONTROLEPROGRAMACAO6"));
    EXPECT_EQ(propertyNames("programacao").first(), QStringLiteral("nrProgramacao"));
    EXPECT_EQ(propertyNames("DestinatarioProgramacao").first(),
              QStringLiteral("nrCGCCPFLocalDescarga"));
}

// Optional strings left unassigned stay out; required decimals and date-times are always
// written, nil where nillable and empty.
TEST(RouteTracking, TripWritesRequiredFieldsAndOnlyAssignedOptionals) {
    TransportRegistries r;
    // The test keeps ownership of the trip. It is declared before the arguments that borrow it and
    // so is destroyed after them.
    auto viagem = std::make_unique<WSIntegracaoRavex::Viagem>();
    viagem->setEstimativaInicio(dateTime("2024-02-03T08:00:00"));
    viagem->setEstimativaFim(dateTime("2024-02-03T18:30:00"));
    viagem->setValor(new TXSDecimal(QStringLiteral("1500.75")));
    // Empty but not null, which counts as assigned: the element must appear with no text, unlike
    // an optional string that was never set.
    viagem->setPlaca(QStringLiteral(""));
    auto* entrega = new WSIntegracaoRavex::Entrega;
    // A negative number shows that the signed width survives the trip to XML.
    entrega->setSequencia(-2);
    entrega->setEstimativaInicio(dateTime("2024-02-03T09:00:00"));
    entrega->setEstimativaFim(dateTime("2024-02-03T09:30:00"));
    viagem->setEntregas(WSIntegracaoRavex::ArrayOfEntrega{entrega});
    std::vector<Value> args;
    args.push_back(Value::fromString(QStringLiteral("user")));
    args.push_back(Value::fromString(QStringLiteral("secret")));
    // Borrowed, so the argument does not take over the trip; the unique_ptr must stay alive until
    // the request has been built.
    args.push_back(Value::borrow(viagem.get()));
    const QByteArray xml = r.request(QStringLiteral("SiviraFullWebServiceSoap"),
                                     QStringLiteral("ImportarViagem"), args);
    const QDomElement op = bodyOperation(xml);
    EXPECT_EQ(op.namespaceURI(), kDefaultNs);
    EXPECT_EQ(names(op), (QStringList{QStringLiteral("Login"), QStringLiteral("Senha"),
                                      QStringLiteral("Viagem")}));
    const QDomElement v = child(op, kDefaultNs, QStringLiteral("Viagem"));
    // The full list in schema order. Numbers and booleans that were never set, such as IdCliente
    // and PossuiOrdemEspecial, are still listed, because they have no unassigned state to leave
    // out, and unset nillable decimals and dates are listed as well.
    EXPECT_EQ(names(v), (QStringList{QStringLiteral("EstimativaInicio"),
                                     QStringLiteral("EstimativaFim"),
                                     QStringLiteral("IdCliente"),
                                     QStringLiteral("IdEmbarcador"),
                                     QStringLiteral("IdUnidade"),
                                     QStringLiteral("IdCooperativa"),
                                     QStringLiteral("IdTransportadora"),
                                     QStringLiteral("TemperaturaMinima"),
                                     QStringLiteral("TemperaturaMaxima"),
                                     QStringLiteral("Placa"),
                                     QStringLiteral("Peso"),
                                     QStringLiteral("Valor"),
                                     QStringLiteral("Cubagem"),
                                     QStringLiteral("ViagemPrioritaria"),
                                     QStringLiteral("Entregas"),
                                     QStringLiteral("QtdCaixas"),
                                     QStringLiteral("PossuiOrdemEspecial"),
                                     QStringLiteral("InicioCarregamento"),
                                     QStringLiteral("FimCarregamento"),
                                     QStringLiteral("InicioPreFrio")}))
        << xml.constData();
    EXPECT_EQ(child(v, kDefaultNs, QStringLiteral("EstimativaInicio")).text(),
              QStringLiteral("2024-02-03T08:00:00"));
    EXPECT_EQ(child(v, kDefaultNs, QStringLiteral("IdCliente")).text(), QStringLiteral("0"));
    EXPECT_TRUE(child(v, kDefaultNs, QStringLiteral("Placa")).text().isEmpty());
    // Together with the empty text above, this separates an assigned empty string from nil.
    EXPECT_FALSE(isNil(child(v, kDefaultNs, QStringLiteral("Placa"))));
    // Peso was never set and is nillable, so it is written as nil, while Valor beside it carries
    // 1500.75.
    EXPECT_TRUE(isNil(child(v, kDefaultNs, QStringLiteral("Peso"))));
    EXPECT_EQ(child(v, kDefaultNs, QStringLiteral("Valor")).text(), QStringLiteral("1500.75"));
    EXPECT_TRUE(isNil(child(v, kDefaultNs, QStringLiteral("InicioPreFrio"))));
    EXPECT_EQ(child(v, kDefaultNs, QStringLiteral("PossuiOrdemEspecial")).text(),
              QStringLiteral("false"));
    const auto deliveries = childElements(child(v, kDefaultNs, QStringLiteral("Entregas")));
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(child(deliveries.first(), kDefaultNs, QStringLiteral("Sequencia")).text(),
              QStringLiteral("-2"));
    EXPECT_EQ(child(deliveries.first(), kDefaultNs, QStringLiteral("EstimativaFim")).text(),
              QStringLiteral("2024-02-03T09:30:00"));
    // Codigo was never assigned, so the delivery has no such element and the lookup gives a null
    // one.
    EXPECT_TRUE(child(deliveries.first(), kDefaultNs, QStringLiteral("Codigo")).isNull());
}

// A required date-time or decimal that holds nothing has no valid form in the schema (an empty
// element is no date-time, and nil is not allowed): the request is refused before it is sent,
// naming the field, instead of reaching the service as a request it must reject.
TEST(RouteTracking, RequiredDateTimeOrDecimalWithoutValueIsRefusedBeforeSending) {
    TransportRegistries r;
    // One way to leave a trip incomplete, with the piece of the error message that must name the
    // missing field.
    struct Case {
        const char* name;
        std::function<void(WSIntegracaoRavex::Viagem&)> fill;
        const char* field;
    };
    // With false the delivery gets no start at all, which leaves the field pointer unset.
    const auto entregaWithout = [](bool inicio) {
        auto* e = new WSIntegracaoRavex::Entrega;
        if (inicio)
            e->setEstimativaInicio(new TXSDateTime);
        return e;
    };
    // Each case fills one more field than the one before, so the next gap in field order is what
    // gets reported. The trailing "is" in the first two texts proves that nothing in brackets
    // comes between the field and the rest of the message.
    const std::vector<Case> cases = {
        // The path and the field are the same words here: said once.
        {"FreshTrip", [](WSIntegracaoRavex::Viagem&) {},
         "ImportarViagem: Viagem.EstimativaInicio is"},
        {"EndMissing", [](WSIntegracaoRavex::Viagem& v) { v.setEstimativaInicio(new TXSDateTime); },
         "ImportarViagem: Viagem.EstimativaFim is"},
        {"DeliveryMissingItsStart",
         [&](WSIntegracaoRavex::Viagem& v) {
             // A default-constructed date-time is enough to get past this check: the refusal is
             // about a field with no object. Both trip dates are filled so that the search goes on
             // into the deliveries.
             v.setEstimativaInicio(new TXSDateTime);
             v.setEstimativaFim(new TXSDateTime);
             // Here the path through the trip, Viagem.Entregas.EstimativaInicio, differs from the
             // declaring field, Entrega.EstimativaInicio, so the message gives both.
             v.setEntregas(WSIntegracaoRavex::ArrayOfEntrega{entregaWithout(false)});
         },
         "Viagem.Entregas.EstimativaInicio (Entrega.EstimativaInicio)"},
    };
    for (const Case& c : cases) {
        auto viagem = std::make_unique<WSIntegracaoRavex::Viagem>();
        c.fill(*viagem);
        std::vector<Value> args;
        args.push_back(Value::fromString(QStringLiteral("user")));
        args.push_back(Value::fromString(QStringLiteral("secret")));
        args.push_back(Value::borrow(viagem.get()));
        try {
            r.request(QStringLiteral("SiviraFullWebServiceSoap"), QStringLiteral("ImportarViagem"),
                      args);
            // Reached only when the request was built without an exception, which is the failure
            // this test looks for.
            ADD_FAILURE() << c.name << ": sent";
        } catch (const SoapError& e) {
            // The kind tells a broken contract on the caller's side from other SOAP errors.
            EXPECT_EQ(e.kind(), SoapError::Kind::Contract) << c.name;
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.field)))
                << c.name << ": " << qPrintable(e.message());
            // The message may name fields but must not repeat argument values such as the
            // password.
            EXPECT_FALSE(e.message().contains(QLatin1String("secret")));
            // For a field directly on the trip, path and declaring field match, so the bracketed
            // form must not appear.
            EXPECT_FALSE(e.message().contains(QLatin1String("(Viagem.")))
                << c.name << ": " << qPrintable(e.message());
        }
    }
    // A required decimal parameter of a document/literal operation, likewise.
    std::vector<Value> args;
    // The two strings, one of them null, are not what gets refused; the first complaint must be
    // about a decimal whose name starts with faixa.
    args.push_back(Value::fromString(QStringLiteral("FRIO")));
    args.push_back(Value::fromString(QString()));
    args.push_back(Value::nil());
    args.push_back(Value::nil());
    try {
        r.request(QStringLiteral("ICargas"), QStringLiteral("CriarFaixaTemperatura"), args);
        ADD_FAILURE() << "sent";
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapError::Kind::Contract);
        EXPECT_TRUE(e.message().contains(QLatin1String("CriarFaixaTemperatura: faixa")))
            << qPrintable(e.message());
    }
}

// Follows the document's reference count through both ways a dataset can end: freed along with its
// owner, or detached and deleted by hand.
TEST(RouteTracking, ReturnDatasetReleasesItsDocument) {
    auto doc = std::make_shared<QDomDocument>();
    ASSERT_TRUE(doc->setContent(QByteArrayLiteral("<schema><element name=\"x\"/></schema>")));
    for (int which = 0; which < 2; ++which) {
        auto result = std::make_unique<WSIntegracaoRavex::sgrEditarProgramacaoResult>();
        auto* dataset = new WSIntegracaoRavex::ReturnDataset2;
        dataset->setschema(doc);
        result->setReturnDataset(dataset);
        // One reference is held by the test and one by the dataset.
        EXPECT_EQ(doc.use_count(), 2);
        if (which == 0) {
            // Destroying the result also destroys the dataset it still holds, which brings the
            // count back to 1.
            result.reset();
        } else {
            // A setter does not free what the field held: the caller still owns the old one.
            result->setReturnDataset(nullptr);
            // Still 2 after detaching: the dataset lives on, and without the delete below it would
            // leak and keep the document.
            EXPECT_EQ(doc.use_count(), 2);
            delete dataset;
        }
        EXPECT_EQ(doc.use_count(), 1);
    }
    // The test's own reference kept the document usable after both datasets were gone.
    EXPECT_EQ(doc->documentElement().tagName(), QStringLiteral("schema"));
}

} // namespace
