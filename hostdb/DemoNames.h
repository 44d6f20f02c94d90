#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// The Portuguese vocabulary of the demo data; fixed lists so that a seed always gives the
/// same database.
namespace hostdb::detail::demo {

struct CompanyName {
    QString razaoSocial;
    QString initials;
    QString shortName;
    int sif; ///< federal inspection number printed on the boxes
    unsigned rgb;
};
const QList<CompanyName>& companies();

struct RegionName {
    QString name;
    QString uf;
    QStringList cities;
};
const QList<RegionName>& regions();

/// Customer types: description and the name prefix of such customers.
struct CustomerType {
    QString description;
    QString prefix;
};
const QList<CustomerType>& customerTypes();

const QStringList& customerCores();
const QStringList& companySuffixes();
const QStringList& surnames();
const QStringList& firstNames();

struct ProductLine {
    QString description;
    QStringList products;
    double minPricePerKg;
    double maxPricePerKg;
};
const QList<ProductLine>& productLines();

struct Packaging {
    QString suffix;
    QString unit;    ///< KG, UN, CX or PC
    double weightKg; ///< per unit; 0 for goods sold by weight
};
const QList<Packaging>& byWeight();
const QList<Packaging>& byUnit();

const QStringList& returnReasons();
const QStringList& destinations();
const QStringList& warehouses();

} // namespace hostdb::detail::demo
