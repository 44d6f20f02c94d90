// The four transport-management units each declare their own classes for the contracts they
// share; one XML type must be the same everywhere, whatever the unit calls its class.
#include "TransportRegistries.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using namespace platform::soap;

namespace {

// The order matters: the class names in NameCase are matched to these units by index.
const char* const kUnits[] = {"WSCargas", "WSNFe", "WSCTe", "WSMDFe"};

// A type named by what it is on the wire: kind, namespace and XML name.
QString wireName(const TRemotableTypeRegistry& types, const TypeRef& t) {
    // A scalar has no registry entry, so its own name stands for it.
    if (t.scalar != Scalar::Registered)
        return QString::fromUtf8(scalarName(t.scalar));
    const auto& e = types.require(t.type);
    // Two units with different class names for one XML type get the same text here, which is what
    // makes their shapes comparable.
    return QStringLiteral("%1 {%2}%3").arg(int(t.type->kind)).arg(e.namespaceUri, e.xmlName);
}

// Everything that goes on the wire for a type, class names left out.
QString wireShape(const TRemotableTypeRegistry& types, const TRemotableTypeRegistry::Entry& e) {
    // Builds one line per wire detail. Two declarations are interchangeable on the wire when the
    // joined texts are equal, and a failed comparison shows the line that differs.
    QStringList out;
    const TypeInfo* t = e.type;
    switch (t->kind) {
    case TypeKind::Class:
        // Property order is part of the shape, so the same fields in another sequence count as a
        // difference. The flags are included, so a field that differs only in them is caught too.
        for (int i = 0; i < t->propertyCount; ++i) {
            const PropertyInfo& p = t->properties[i];
            out << QStringLiteral("%1 %2 %3")
                       .arg(QString::fromUtf8(p.name), wireName(types, p.type))
                       .arg(p.flags);
        }
        // Names that differ between C++ and the wire are kept as pairs.
        for (const auto& ext : e.externalPropNames)
            out << ext.first + QLatin1Char('=') + ext.second;
        break;
    case TypeKind::Enumeration:
        // Texts are listed by ordinal, so reordering the values changes the shape.
        for (int i = 0; i < t->textCount; ++i)
            out << QString::fromUtf8(t->texts[i]);
        break;
    case TypeKind::Array:
        // An array is described by its element type, item name and form. A dash marks an array
        // without an item name.
        out << wireName(types, t->element) << QString::fromUtf8(t->itemName ? t->itemName : "-")
            << QString::number(int(t->form));
        break;
    case TypeKind::StringAlias:
        // An alias adds no lines, so its shape is empty and two of them are matched by their key
        // alone.
        break;
    }
    return out.join(QLatin1Char('\n'));
}

// One unit's version of a wire type. The class name is kept for failure messages and lookups, and
// is not part of the comparison.
struct Declaration {
    QString unit;
    QString className;
    QString shape;
};

// Wire identity -> its declarations in the four units (data classes, not element classes).
QMap<QString, QList<Declaration>> declarations(const TransportRegistries& r) {
    QMap<QString, QList<Declaration>> out;
    for (const auto* e : r.types.entries()) {
        const QString unit = QString::fromUtf8(e->type->unit);
        // Element classes are skipped because they repeat the XML name of the data class they
        // stand for, and would look like a second declaration in the same unit.
        if (!QStringList{QStringLiteral("WSCargas"), QStringLiteral("WSNFe"),
                         QStringLiteral("WSCTe"), QStringLiteral("WSMDFe")}
                 .contains(unit) ||
            e->type->elementOf)
            continue;
        // Same format as wireName. The kind is part of the key, so an enumeration and a class with
        // the same XML name stay apart.
        const QString key =
            QStringLiteral("%1 {%2}%3").arg(int(e->type->kind)).arg(e->namespaceUri, e->xmlName);
        out[key].append({unit, e->name, wireShape(r.types, *e)});
    }
    return out;
}

TEST(SharedContracts, DeclaredIdenticallyFieldForFieldInEveryUnit) {
    TransportRegistries r;
    const auto decls = declarations(r);
    int shared = 0;
    for (auto it = decls.begin(); it != decls.end(); ++it) {
        QSet<QString> units;
        for (const auto& d : it.value()) {
            // Within one of these units a wire type may be declared once only, so a second entry
            // for the same unit is an error.
            EXPECT_FALSE(units.contains(d.unit))
                << it.key().toStdString() << " twice in " << d.unit.toStdString();
            units.insert(d.unit);
        }
        // A type found in a single unit has nothing to be compared with and does not count as
        // shared.
        if (it.value().size() < 2)
            continue;
        ++shared;
        for (const auto& d : it.value()) {
            // Comparing each with the first is enough, since equality with the first makes them
            // all equal to one another.
            EXPECT_EQ(d.shape, it.value().first().shape)
                << it.key().toStdString() << ": " << d.unit.toStdString()
                << "::" << d.className.toStdString() << " differs from "
                << it.value().first().unit.toStdString()
                << "::" << it.value().first().className.toStdString();
        }
    }
    // A lower bound, so the test cannot pass on an empty or badly filtered map. The exact counts
    // are in the next test.
    EXPECT_GT(shared, 200);
}

TEST(SharedContracts, HowManyTypesTheFourUnitsShare) {
    TransportRegistries r;
    const auto decls = declarations(r);
    // Types are counted once per wire identity, not once per unit: a class declared in all four
    // units adds one to each map.
    QMap<TypeKind, int> shared, distinct;
    for (auto it = decls.begin(); it != decls.end(); ++it) {
        // The first declaration can speak for the rest, because the kind is part of the key.
        const auto& e =
            r.type(it.value().first().unit.toUtf8().constData(), it.value().first().className);
        ++distinct[e.type->kind];
        if (it.value().size() > 1)
            ++shared[e.type->kind];
    }
    // With 295 distinct classes and 113 shared, 182 belong to a single unit. A contract change
    // that adds, drops or splits a type has to update these numbers.
    EXPECT_EQ(shared[TypeKind::Class], 113);
    EXPECT_EQ(shared[TypeKind::Enumeration], 68);
    EXPECT_EQ(shared[TypeKind::Array], 50);
    EXPECT_EQ(distinct[TypeKind::Class], 295);
}

// Class names: the XML name and a number above those of the unit's element classes, which take
// the XML name itself and then 2, 3, ... for further types of that name in other namespaces.
TEST(SharedContracts, EachUnitNumbersItsOwnClasses) {
    TransportRegistries r;
    for (const char* unit : kUnits) {
        // Both maps are keyed by XML name alone, so types of that name from different namespaces
        // land in one list.
        QMap<QString, QStringList> classes, elements;
        for (const auto* e : r.types.entries()) {
            if (qstrcmp(e->type->unit, unit) != 0 || e->type->kind != TypeKind::Class)
                continue;
            (e->type->elementOf ? elements : classes)[e->xmlName].append(e->name);
        }
        for (auto it = classes.begin(); it != classes.end(); ++it) {
            const QString& xml = it.key();
            // The number of data classes sharing this XML name. With k = 2 for Veiculo, the
            // element classes are Veiculo and Veiculo2, and the data classes must be numbered from
            // 3 up. With k = 1 the only element class is the plain name, and the data class is
            // numbered 2 or more.
            const int k = int(it.value().size());
            QStringList expectedElements{xml};
            for (int i = 2; i <= k; ++i)
                expectedElements << xml + QString::number(i);
            QStringList gotElements = elements.value(xml);
            // Both lists are sorted the same way, as registration order is not part of the rule.
            gotElements.sort();
            expectedElements.sort();
            EXPECT_EQ(gotElements, expectedElements) << unit << " " << xml.toStdString();
            for (const QString& name : it.value()) {
                // Anchored at both ends and escaped, so the XML name is matched literally and only
                // digits may follow it.
                const QRegularExpression numbered(
                    QStringLiteral("^%1(\\d+)$").arg(QRegularExpression::escape(xml)));
                const auto m = numbered.match(name);
                // Stops before captured(1) is read from a match that failed.
                ASSERT_TRUE(m.hasMatch()) << unit << " " << name.toStdString();
                EXPECT_GT(m.captured(1).toInt(), k) << unit << " " << name.toStdString();
            }
        }
    }
}

// One XML type and the class name it has in each unit.
struct NameCase {
    const char* ns; // data-contract name
    const char* xml;
    const char* names[4]; // class name in WSCargas, WSNFe, WSCTe, WSMDFe (null: not used)
};

TEST(SharedContracts, ClassNamesDifferBetweenUnits) {
    TransportRegistries r;
    // The number depends on the unit: the same Motorista is 6 in one and 4 in another, so code
    // written for one unit cannot assume the class name in the next. Enumerations and arrays may
    // also go without a number.
    const std::vector<NameCase> cases = {
        {"Dominio.ObjetosDeValor.Embarcador.Frota",
         "Veiculo",
         {"Veiculo4", "Veiculo2", "Veiculo2", "Veiculo2"}},
        {"Dominio.ObjetosDeValor.Embarcador.Pessoas",
         "Empresa",
         {"Empresa3", "Empresa3", "Empresa2", "Empresa3"}},
        {"Dominio.ObjetosDeValor", "Empresa", {"Empresa4", "Empresa4", nullptr, "Empresa4"}},
        {"Dominio.ObjetosDeValor.WebService.Carga",
         "Pedido",
         {"Pedido7", "Pedido2", nullptr, nullptr}},
        {"Dominio.ObjetosDeValor.Embarcador.Carga",
         "Motorista",
         {"Motorista6", "Motorista2", "Motorista4", "Motorista2"}},
        {"Dominio.ObjetosDeValor.Embarcador.CTe",
         "CTeComplementar",
         {"CTeComplementar2", nullptr, "CTeComplementar4", nullptr}},
        {"Dominio.ObjetosDeValor.WebService.CTe",
         "CTeComplementar",
         {nullptr, nullptr, "CTeComplementar3", nullptr}},
        {"Dominio.Enumeradores",
         "UnidadeMedida",
         {"UnidadeMedida2", "UnidadeMedida", "UnidadeMedida2", "UnidadeMedida"}},
        {"Dominio.ObjetosDeValor.Embarcador.Frota",
         "ArrayOfVeiculo",
         {"ArrayOfVeiculo2", "ArrayOfVeiculo", "ArrayOfVeiculo", "ArrayOfVeiculo"}},
        {"ZIV.WebService",
         "RetornoOfboolean",
         {"RetornoOfboolean2", "RetornoOfboolean2", "RetornoOfboolean2", "RetornoOfboolean2"}},
    };
    for (const auto& c : cases) {
        for (int u = 0; u < 4; ++u) {
            QStringList names;
            for (const auto* e : r.types.findXml(dataContract(c.ns), QString::fromUtf8(c.xml))) {
                // The lookup by XML name covers every unit, so the result is narrowed to one unit
                // and to data classes.
                if (qstrcmp(e->type->unit, kUnits[u]) == 0 && !e->type->elementOf)
                    names << e->name;
            }
            // A null name expects an empty list, which checks that the unit does not declare the
            // type. Comparing whole lists also rejects a second class for the same type.
            const QStringList expected =
                c.names[u] ? QStringList{QString::fromUtf8(c.names[u])} : QStringList{};
            EXPECT_EQ(names, expected) << kUnits[u] << " " << c.ns << " " << c.xml;
        }
    }
}

// Enumeration values go on the wire exactly as the service spells them.
TEST(SharedContracts, EnumerationTextsKeepCaseUnderscoresAndAccents) {
    TransportRegistries r;
    // The ordinal is the zero-based position in the type's list of texts.
    struct Case {
        const char* unit;
        const char* type;
        int ordinal;
        const char* text;
    };
    // The cedilla is given as UTF-8 bytes, and the literal is split after it because the "a" that
    // follows is a hex digit and would otherwise be read as part of the escape.
    const std::vector<Case> cases = {
        {"WSCargas", "TipoComponenteFrete", 0, "TODOS"},
        {"WSCTe", "TipoComponenteFrete", 8, "ValorKM"},
        {"WSNFe", "TipoPagamento", 1, "A_Pagar"},
        {"WSCargas", "UnidadeMedida2", 6, "M3_ST"},
        {"WSMDFe", "UnidadeMedida", 6, "M3_ST"},
        {"WSCargas", "TipoContaBanco", 2,
         "Poupan\xc3\xa7"
         "a"},
        {"WSMDFe", "TipoContaBanco", 2,
         "Poupan\xc3\xa7"
         "a"},
        {"WSCTe", "TipoSeguro", 4, "Emitente_CTE"},
        {"WSCargas", "TipoPropostaMultimodal", 6, "TAkePayCabotagem"},
        {"WSCargas", "ParametroRateioFormula", 0, "todos"},
    };
    for (const auto& c : cases) {
        const auto& e = r.type(c.unit, QString::fromUtf8(c.type));
        // Both assertions come before the array access below, so a wrong kind or a shortened list
        // fails cleanly instead of reading past the end.
        ASSERT_EQ(e.type->kind, TypeKind::Enumeration);
        ASSERT_LT(c.ordinal, e.type->textCount);
        EXPECT_STREQ(e.type->texts[c.ordinal], c.text) << c.unit << " " << c.type;
    }
}

} // namespace
