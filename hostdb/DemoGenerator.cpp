#include "HostDb.h"

#include "platform/db/DbError.h"

using namespace Qt::StringLiterals;

namespace hostdb {

void generateDemo(QSqlDatabase&, const DemoOptions&,
                  const std::function<void(qint64, qint64, const QString&)>&)
{
    throw platform::DbError(u"Demo data generation is not available yet"_s);
}

} // namespace hostdb
