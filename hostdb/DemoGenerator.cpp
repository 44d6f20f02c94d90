/*
 * Fills a host database with invented companies, customers, products, return items and billing
 * rows, repeatable from a seed. DemoBuilder does the work: fill() writes master data first and
 * keeps the companies, customers, products and agents in memory, and the return and billing steps
 * then draw from those lists instead of querying the database. Every draw comes from one random
 * engine, so the order of the steps and of the draws within them is part of the result. Rows go
 * out through batch inserters that also feed a shared progress count. Both entry points run fill()
 * inside a transaction and call analyze() after the commit; createDemoIn() also creates the schema
 * in that transaction, while generateDemo() expects it to exist.
 */
#include "HostDb.h"

#include "BatchInserter.h"
#include "CompanyLogo.h"
#include "DemoNames.h"
#include "SchemaModel.h"
#include "SqlUtil.h"

#include "platform/db/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <cmath>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace hostdb {

namespace {

using detail::BatchInserter;
namespace names = detail::demo;

/// Random numbers that depend on the seed alone: the engine is specified by the standard,
/// the distributions (which are not) are our own.
class DemoRandom {
public:
    explicit DemoRandom(quint32 seed) : m_engine(seed) {}
    /// 0 <= n < bound
    int below(qsizetype bound) { return int((quint64(next()) * quint64(bound)) >> 32); }
    // Both ends can occur: between(1, 6) is 1 + below(6), and below(6) scales a 32-bit draw r to r
    // * 6 / 2^32, which gives 0 to 5. Integer arguments select this overload, floating-point ones
    // the other.
    int between(int low, int high) { return low + below(high - low + 1); }
    // Dividing by 2^32 keeps the result at 0 or above and below 1, so chance(0) is never true and
    // chance(1) always is.
    double unit() { return next() / 4294967296.0; }
    double between(double low, double high) { return low + (high - low) * unit(); }
    bool chance(double p) { return unit() < p; }
    // Takes exactly one draw. The list must not be empty, because index 0 would be read even then.
    template <typename T> const T& pick(const QList<T>& list) { return list[below(list.size())]; }

private:
    // The engine's result type may be wider than 32 bits, but its values are not, so the cast
    // loses nothing.
    quint32 next() { return quint32(m_engine()); }
    std::mt19937 m_engine;
};

double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}
double round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}
double round4(double v) {
    return std::round(v * 10000.0) / 10000.0;
}

// A null QVariant that still carries its type, so a missing value stays distinct from 0;
// nullReal() and nullText() do the same for their types.
QVariant nullInt() {
    return QVariant(QMetaType::fromType<int>());
}
QVariant nullReal() {
    return QVariant(QMetaType::fromType<double>());
}
QVariant nullText() {
    return QVariant(QMetaType::fromType<QString>());
}
/// Dates go in as ISO text: SQLite keeps 'YYYY-MM-DD', PostgreSQL reads it into `date`.
QVariant day(const QDate& d) {
    return d.toString(Qt::ISODate);
}

struct Company {
    int code;
    QString name;
    int sif;
};
struct Customer {
    int code;
    QString name;
    int region;
};
struct Product {
    int code;
    QString description;
    int line;
    QString unit;
    double weightKg; ///< per unit; for goods by weight, the nominal weight of a box
    double price;    ///< per kg for goods by weight, per unit otherwise
};

/// One run of the generator over a freshly created schema.
class DemoBuilder {
public:
    // The row counts grow with the scale. Scale 1 gives 1000 return items, 80 customers, 12 agents
    // and 43 products, and an estimated total of 3232 rows. In that estimate m_items * 2 covers
    // each item and its billing row, 2/7 is one invoice per 3.5 items (the mean of 1 to 6), and
    // 6/10 is the other billing.
    DemoBuilder(QSqlDatabase& db, const DemoOptions& options,
                const std::function<void(qint64, qint64, const QString&)>& progress)
        : m_db(db), m_rng(options.seed), m_progress(progress),
          m_items(qint64(1000) * options.scale), m_customerCount(60 + 20 * options.scale),
          m_agentCount(12 + options.scale / 2), m_productCount(40 + 3 * options.scale) {
        // Everything but the return items and billing is small; those dominate the estimate.
        m_total = 200 + m_customerCount + m_agentCount * 2 + m_productCount + m_items * 2 +
                  m_items * 2 / 7 + m_items * 6 / 10;
    }

    /// Writes every row inside the caller's transaction; the mark that the demo is complete
    /// goes last.
    void fill(const DemoOptions& options) {
        // returns() and otherBilling() need the lists that the earlier steps fill, so they come
        // last. Swapping two steps that draw random numbers changes the data a given seed
        // produces.
        companies();
        regionsAndAgents();
        customers();
        products();
        lookups();
        employees();
        returns();
        otherBilling();
        // demoDefect() takes a missing row here as a build that never finished. The time comes
        // from the clock, so it differs between runs with the same seed. A double holds every
        // quint32 exactly.
        detail::exec(m_db,
                     u"INSERT INTO velta.DEMO_CONCLUIDA (ESCALA, SEMENTE, CONCLUIDA_EM) "
                     "VALUES (?, ?, ?)"_s,
                     {options.scale, double(options.seed),
                      QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    }

    /// After the commit: statistics for the planner.
    void analyze() {
        report(u"Atualizando estatísticas"_s);
        // This must precede the loop below: it writes the sqlite_stat1 rows that the loop changes,
        // and it writes them afresh, so the added word does not pile up.
        detail::exec(m_db, u"ANALYZE"_s);
        if (detail::backendOf(m_db) == Backend::SQLite) {
            for (const detail::IndexDef& i : detail::indexes()) {
                if (!i.noSkipScan || !detail::onBackend(i, false))
                    continue;
                // SQLite's planner reads the word noskipscan at the end of an index's statistics
                // as an order not to skip-scan that index.
                detail::exec(m_db,
                             u"UPDATE %1.sqlite_stat1 SET stat = stat || ' noskipscan' "
                             "WHERE idx = ?"_s.arg(i.schema),
                             {i.name});
                // The planner reads the statistics again.
                detail::exec(m_db, u"ANALYZE %1.sqlite_schema"_s.arg(i.schema));
            }
        }
        // The total is an estimate, so the count is set to it here to let the last report show
        // completion.
        m_done = m_total;
        report(u"Concluído"_s);
    }

private:
    std::unique_ptr<BatchInserter> inserter(const QString& table, const QString& stage) {
        auto last = std::make_shared<qint64>(0);
        // The callback receives the rows written so far by this inserter, while m_done sums over
        // all inserters, so only the increase is added: calls with 500 and then 800 add 500 and
        // 300. The previous value sits behind a shared pointer so that copies of the callback keep
        // one count. The callback also holds this, so an inserter must not outlive the builder.
        return std::make_unique<BatchInserter>(m_db, detail::table(table),
                                               [this, last, stage](qint64 written) {
                                                   m_done += written - *last;
                                                   *last = written;
                                                   report(stage);
                                               });
    }

    void report(const QString& stage) {
        // An empty callback turns reporting off. The count is capped because the real number of
        // rows can exceed the estimate.
        if (m_progress)
            m_progress(qMin(m_done, m_total), m_total, stage);
    }

    void companies() {
        auto ins = inserter(u"velta_fis.EMPRESA"_s, u"Empresas"_s);
        int code = 0;
        for (const names::CompanyName& c : names::companies()) {
            ++code;
            // Codes run from 1 in list order; pickCompany() relies on at least three entries being
            // here.
            m_companies.append({code, c.razaoSocial, c.sif});
            ins->add({code, c.razaoSocial,
                      detail::companyLogoPng(c.initials, c.shortName, QColor::fromRgb(c.rgb))});
        }
        ins->finish();
    }

    void regionsAndAgents() {
        auto regions = inserter(u"velta_fin.REGIAO_VENDA"_s, u"Regiões de venda"_s);
        auto users = inserter(u"velta_fin.REGIAO_USUARIO"_s, u"Regiões de venda"_s);
        int region = 0;
        for (const names::RegionName& r : names::regions()) {
            ++region;
            regions->add({region, r.name});
            // VELTA sees every region, VENDEDOR a few, CONSULTA one.
            users->add({region, u"VELTA"_s});
            // VENDEDOR gets the odd regions (1, 3, 5 and so on) and CONSULTA gets region 2, so
            // these two users have no region in common.
            if (region % 2 == 1)
                users->add({region, u"VENDEDOR"_s});
            if (region == 2)
                users->add({region, u"CONSULTA"_s});
        }
        regions->finish();
        users->finish();

        auto agents = inserter(u"velta_fin.REPRESENTANTE"_s, u"Agentes"_s);
        auto agentRegions = inserter(u"velta_fin.REGIAO_REPRESENTANTE"_s, u"Agentes"_s);
        const auto& regionNames = names::regions();
        for (int i = 0; i < m_agentCount; ++i) {
            const int code = 101 + i;
            // Agents are dealt to the regions in turn. With five regions, i = 7 gives 7 % 5 + 1 =
            // 3.
            const int home = i % int(regionNames.size()) + 1;
            // One draw per statement: the order of evaluation inside an expression is not
            // fixed by the language, and the data must not depend on the compiler.
            const bool firm = m_rng.chance(0.5);
            // Both names are drawn even for a firm, which uses only the surname, so each agent
            // takes three draws whatever the outcome.
            const QString first = m_rng.pick(names::firstNames());
            const QString surname = m_rng.pick(names::surnames());
            const QString name = firm ? QString(surname + u" Representações Comerciais Ltda"_s)
                                      : QString(first + u' ' + surname + u" Representações"_s);
            agents->add({code, name, regionNames[home - 1].uf});
            agentRegions->add({home, code});
            // returns() looks up agents here, so the map has to match the REGIAO_REPRESENTANTE
            // rows.
            m_agentsOfRegion[home].append(code);
            // Some agents also serve the neighbouring region.
            if (i % 4 == 3) {
                // The neighbour is the next region, and the last one wraps to the first: with five
                // regions, 2 gives 3 and 5 gives 1.
                const int second = home % int(regionNames.size()) + 1;
                agentRegions->add({second, code});
                m_agentsOfRegion[second].append(code);
            }
        }
        agents->finish();
        agentRegions->finish();
    }

    void customers() {
        auto types = inserter(u"velta_fin.TIPO_CLIENTE"_s, u"Clientes"_s);
        int seq = 0;
        for (const names::CustomerType& t : names::customerTypes()) {
            ++seq;
            types->add({seq, seq * 10, t.description});
        }
        types->finish();

        auto customers = inserter(u"velta_fin.CLIENTE"_s, u"Clientes"_s);
        const auto& typeNames = names::customerTypes();
        for (int i = 0; i < m_customerCount; ++i) {
            const int code = 1001 + i;
            // Region codes start at 1 and match the numbering in regionsAndAgents(), hence the
            // region - 1 when the list is indexed.
            const int region = m_rng.below(names::regions().size()) + 1;
            const names::RegionName& r = names::regions()[region - 1];
            // About one customer in ten has no type.
            const bool typed = !m_rng.chance(0.1);
            // Drawn even for a customer without a type, so that the later draws do not shift. This
            // is a list index; the stored code is one higher, as numbered in TIPO_CLIENTE above.
            const int type = m_rng.below(typeNames.size());
            const QString core = m_rng.pick(names::customerCores());
            const QString prefix = typed ? typeNames[type].prefix : u"Comercial"_s;
            const QString name = prefix + u' ' + core + u' ' + m_rng.pick(names::companySuffixes());
            m_customers.append({code, name, region});
            customers->add({code, name, core, typed ? QVariant(type + 1) : nullInt(), region,
                            m_rng.pick(r.cities), r.uf});
        }
        customers->finish();
    }

    void products() {
        auto lines = inserter(u"velta_ven.LINHA"_s, u"Produtos"_s);
        const auto& lineNames = names::productLines();
        for (int i = 0; i < lineNames.size(); ++i)
            lines->add({i + 1, (i + 1) * 10, lineNames[i].description});
        lines->finish();

        auto products = inserter(u"velta_ven.PRODUTO"_s, u"Produtos"_s);
        for (int i = 0; i < m_productCount; ++i) {
            const int line = i % int(lineNames.size()) + 1;
            const names::ProductLine& pl = lineNames[line - 1];
            const QString& base = pl.products[(i / lineNames.size()) % pl.products.size()];
            const bool byWeight = m_rng.chance(0.55);
            const names::Packaging& pack =
                byWeight ? m_rng.pick(names::byWeight()) : m_rng.pick(names::byUnit());
            const double pricePerKg = m_rng.between(pl.minPricePerKg, pl.maxPricePerKg);
            Product p;
            p.code = 10001 + i;
            p.description = base + pack.suffix;
            p.line = line;
            // byWeight is not kept in Product: returns() and otherBilling() recognise goods by
            // weight by the unit KG alone, so the packaging lists must keep to that.
            p.unit = pack.unit;
            // Goods by weight get a nominal box of 5 to 25 whole kilograms; the others take the
            // weight of their packaging.
            p.weightKg = byWeight ? double(m_rng.between(5, 25)) : pack.weightKg;
            // A price of 20 per kg stays 20 for goods by weight, and becomes 10 per unit for a 0.5
            // kg pack.
            p.price = round4(byWeight ? pricePerKg : pricePerKg * pack.weightKg);
            m_products.append(p);
            products->add({p.code, p.description, p.line, p.unit, round3(p.weightKg), p.price});
        }
        products->finish();
    }

    // Each code is the list position plus one. returns() draws codes from the sizes of the same
    // lists and never reads these tables, so the numbering must stay the same in both places.
    void lookups() {
        auto reasons = inserter(u"velta_ven.MOTIVO_DEVOLUCAO_VENDA"_s, u"Cadastros"_s);
        for (int i = 0; i < names::returnReasons().size(); ++i)
            reasons->add({i + 1, names::returnReasons()[i]});
        reasons->finish();
        auto destinations = inserter(u"velta_ven.DESTINO_RECEPCAO_PRODUTO"_s, u"Cadastros"_s);
        for (int i = 0; i < names::destinations().size(); ++i)
            destinations->add({i + 1, names::destinations()[i]});
        destinations->finish();
        auto warehouses = inserter(u"velta_mat.ALMOXARIFADO"_s, u"Cadastros"_s);
        for (int i = 0; i < names::warehouses().size(); ++i)
            warehouses->add({i + 1, names::warehouses()[i]});
        warehouses->finish();
    }

    void employees() {
        auto staff = inserter(u"velta_rh.FUNCIONARIO"_s, u"Cadastros"_s);
        // The user names are those given regions in regionsAndAgents(). The last column gets 1, 0
        // and null, one case per user.
        staff->add({u"VELTA"_s, u"Administrador do Sistema"_s, 1});
        staff->add({u"VENDEDOR"_s, u"Carlos Eduardo Vendedor"_s, 0});
        staff->add({u"CONSULTA"_s, u"Usuário de Consulta"_s, nullInt()});
        staff->finish();
    }

    const Company& pickCompany() {
        // The first company gets about half of the picks, the second 30 % and the third 20 %; any
        // further company would never be picked.
        const double u = m_rng.unit();
        return m_companies[u < 0.5 ? 0 : (u < 0.8 ? 1 : 2)];
    }

    // Both end days can occur: they are 196 days apart, so the offset is drawn from 0 to 196.
    QDate pickDate() { return kFirstDay.addDays(m_rng.below(kFirstDay.daysTo(kLastDay) + 1)); }

    /// Return occurrences: each has an entry invoice and one to six items; each item has its
    /// billing record of origin 'D'.
    void returns() {
        auto items = inserter(u"velta.V_BOLETIM_OCORRENCIA_DEVOLUCAO"_s, u"Itens de devolução"_s);
        auto billing = inserter(u"velta_ven.V_RELACAO_FATURAMENTO"_s, u"Faturamento"_s);
        auto invoices = inserter(u"velta_mat.NOTA_ENTRADA"_s, u"Notas de entrada"_s);
        const int reasonCount = int(names::returnReasons().size());
        const int destinationCount = int(names::destinations().size());
        const int warehouseCount = int(names::warehouses().size());

        qint64 made = 0;
        int occurrence = 0;
        // Runs until exactly m_items items exist. The last occurrence is cut to fit: with 998 of
        // 1000 made and a draw of 5, it gets 2 items.
        while (made < m_items) {
            ++occurrence;
            const QDate date = pickDate();
            const Company& company = pickCompany();
            const Customer& customer = m_rng.pick(m_customers);
            // value() returns a list by value, and the const reference keeps that temporary alive
            // for the rest of the loop body.
            const QList<int>& agents = m_agentsOfRegion.value(customer.region);
            // 101 is the first agent's code, used for a region that no agent serves.
            const int agent = agents.isEmpty() ? 101 : m_rng.pick(agents);
            const int reason = m_rng.below(reasonCount) + 1;
            const int count = int(qMin<qint64>(m_rng.between(1, 6), m_items - made));
            // Each occurrence has three numbers of its own, so invoices never collide: occurrence
            // 1 draws from 200003 to 200005, occurrence 2 from 200006 to 200008.
            const int saleInvoice = 200000 + occurrence * 3 + m_rng.below(3);
            const int entryInvoice = 60000 + occurrence;
            double invoiceTotal = 0;

            for (int seq = 1; seq <= count; ++seq) {
                const Product& p = m_rng.pick(m_products);
                const bool byWeight = p.unit == u"KG"_s;
                // Most items share the occurrence's reason; the rest draw again and may land on
                // the same one.
                const int itemReason = m_rng.chance(0.8) ? reason : m_rng.below(reasonCount) + 1;
                // For goods by unit this is the number of units, not of boxes.
                const int boxes = byWeight ? m_rng.between(1, 40) : m_rng.between(1, 120);
                // Ten boxes of nominally 20 kg weigh between 194 and 206 kg; goods by unit have no
                // such spread.
                const double weight = round3(
                    byWeight ? boxes * p.weightKg * m_rng.between(0.97, 1.03) : boxes * p.weightKg);
                // Received quantity: usually all, sometimes less or a part of a box, sometimes
                // not recorded (then the report falls back to the returned quantity).
                QVariant receivedQty;
                // The second chance applies only when the first fails, so partial quantities come
                // to about 5 % of items. The floor of 0.125 keeps a single box above zero: 1 -
                // 0.95 would leave 0.05. A single box is never reduced to none in the last case.
                if (m_rng.chance(0.12))
                    receivedQty = nullReal();
                else if (m_rng.chance(0.06))
                    receivedQty = round3(qMax(0.125, boxes - m_rng.between(0.1, 1.0)));
                else
                    receivedQty = double(boxes - (m_rng.chance(0.1) && boxes > 1 ? 1 : 0));
                // Received weight: for goods by weight the scale reading, sometimes missing (then
                // the item's weight counts); for goods by unit often not weighed at all.
                QVariant receivedWeight;
                // A reading is at most the item's weight, since the factor stays below 1.
                if (m_rng.chance(byWeight ? 0.15 : 0.4))
                    receivedWeight = nullReal();
                else
                    receivedWeight = round3(weight * m_rng.between(0.95, 1.0));
                // 0 stands for no destination, and for no warehouse below; real codes start at 1.
                // The row gets null instead of 0, for the destination's name as well.
                const int destination = m_rng.chance(0.08) ? 0 : m_rng.below(destinationCount) + 1;
                const int warehouse = m_rng.chance(0.1) ? 0 : m_rng.below(warehouseCount) + 1;
                // Decides two columns together: the label, such as 60001/003 for item 3 of the
                // first occurrence, and the company's sif. Either both are set or both are null.
                const bool boxed = !m_rng.chance(0.05);
                const double unitValue = round4(p.price * m_rng.between(0.92, 1.08));
                // 200 kg at 15.00 per kg come to 3000.00, and 12 units at 8.50 to 102.00, whatever
                // the units weigh.
                const double value = round2((byWeight ? weight : boxes) * unitValue);
                invoiceTotal += value;

                // The values carry no column names, so their order must follow the table's
                // definition.
                items->add(
                    {occurrence,
                     seq,
                     company.code,
                     day(date),
                     reason,
                     itemReason,
                     customer.code,
                     customer.code,
                     agent,
                     customer.region,
                     p.line,
                     warehouse ? QVariant(warehouse) : nullInt(),
                     destination ? QVariant(destination) : nullInt(),
                     destination ? QVariant(names::destinations()[destination - 1]) : nullText(),
                     saleInvoice,
                     p.code,
                     p.description,
                     p.price,
                     boxed ? QVariant(u"%1/%2"_s.arg(entryInvoice).arg(seq, 3, 10, QChar(u'0')))
                           : nullText(),
                     boxed ? QVariant(company.sif) : nullInt(),
                     receivedQty,
                     receivedWeight,
                     weight,
                     p.unit});
                // Occurrence and sequence tie this row to its item. The billed quantity stays
                // null, and the returned count and weight fill the next two places; otherBilling()
                // does the reverse.
                billing->add({++m_billingSeq, company.code, company.name, day(date), u"D"_s,
                              occurrence, seq, customer.code, customer.name, p.code, p.description,
                              entryInvoice, occurrence, nullReal(), double(boxes), weight,
                              unitValue, value});
            }
            // Written after the items because only then is the total known. Rounding again removes
            // the binary residue of adding cents as doubles.
            invoices->add({occurrence, company.code, entryInvoice, u"1"_s, day(date), customer.code,
                           round2(invoiceTotal)});
            made += count;
        }
        items->finish();
        invoices->finish();
        billing->finish();
    }

    /// Sales ('V') and transfers ('T'): billing the report must leave out.
    void otherBilling() {
        auto billing = inserter(u"velta_ven.V_RELACAO_FATURAMENTO"_s, u"Faturamento"_s);
        // Six rows for every ten return items, so 600 at scale 1.
        const qint64 count = m_items * 6 / 10;
        for (qint64 i = 0; i < count; ++i) {
            const Company& company = pickCompany();
            const Customer& customer = m_rng.pick(m_customers);
            const Product& p = m_rng.pick(m_products);
            const bool byWeight = p.unit == u"KG"_s;
            const int quantity = m_rng.between(1, 200);
            const double unitValue = round4(p.price * m_rng.between(0.95, 1.05));
            // Kilograms for goods by weight, from the nominal box weight without variation, and
            // units otherwise: a quantity of 10 with 20 kg boxes bills 200.
            const double billed = byWeight ? round3(quantity * p.weightKg) : quantity;
            // The numbering continues after returns(), so at scale 1 these rows are 1001 to 1600.
            // Two draws stand in this list, the date and then the origin; their order is fixed
            // because C++ evaluates a braced list from left to right, unlike function arguments.
            billing->add({++m_billingSeq, company.code, company.name, day(pickDate()),
                          m_rng.chance(0.8) ? u"V"_s : u"T"_s, nullInt(), nullInt(), customer.code,
                          customer.name, p.code, p.description, int(400000 + i), int(5000000 + i),
                          billed, nullReal(), nullReal(), unitValue, round2(billed * unitValue)});
        }
        billing->finish();
    }

    // Six and a half months of 2026, ending before the demo's "today" in December.
    static inline const QDate kFirstDay{2026, 6, 1};
    static inline const QDate kLastDay{2026, 12, 14};

    // Held by reference, so the connection must outlive the builder.
    QSqlDatabase& m_db;
    DemoRandom m_rng;
    std::function<void(qint64, qint64, const QString&)> m_progress;
    const qint64 m_items;
    const int m_customerCount;
    const int m_agentCount;
    const int m_productCount;
    qint64 m_total = 0;
    qint64 m_done = 0;
    // Shared by returns() and otherBilling(), which write to the same table; resetting it between
    // them would repeat numbers.
    int m_billingSeq = 0;
    QList<Company> m_companies;
    QList<Customer> m_customers;
    QList<Product> m_products;
    // Region code to the codes of the agents serving it; an agent with two regions appears under
    // both.
    QHash<int, QList<int>> m_agentsOfRegion;
};

} // namespace

// buildDemo() calls this before it touches a folder or opens a connection, so a bad scale leaves
// everything as it was.
void checkDemoOptions(const DemoOptions& options) {
    if (options.scale < 1 || options.scale > kMaxDemoScale)
        throw platform::DbError(u"Demo scale must be between 1 and %1, not %2"_s.arg(
            QString::number(kMaxDemoScale), QString::number(options.scale)));
}

void generateDemo(QSqlDatabase& db, const DemoOptions& options,
                  const std::function<void(qint64, qint64, const QString&)>& progress) {
    checkDemoOptions(options);
    detail::backendOf(db);
    DemoBuilder builder(db, options, progress);
    {
        detail::Transaction tx(db);
        builder.fill(options);
        tx.commit();
    }
    // The statistics are gathered only after the commit, once all the rows are in place.
    builder.analyze();
}

namespace detail {

// Expects options that have passed checkDemoOptions(), as buildDemo() ensures. Tables, rows and
// the completion mark share one transaction, which matters most on PostgreSQL, where the build
// works directly in the target database and not in a folder swapped in afterwards.
void createDemoIn(QSqlDatabase& db, const DemoOptions& options,
                  const std::function<void(qint64, qint64, const QString&)>& progress) {
    DemoBuilder builder(db, options, progress);
    {
        Transaction tx(db);
        createSchemaObjects(db);
        builder.fill(options);
        tx.commit();
    }
    builder.analyze();
}

} // namespace detail

} // namespace hostdb
