#pragma once

#include "tests/support/UiTestSupport.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <memory>

#include <ostream>

/// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace searchtest {

/// The customers every search test looks at, one host database per backend shared by the
/// whole executable (the searches only read), and "Data_Base" attached to it for one test.
///
/// velta_fin.tt_pesquisa (codigo, nome, cidade, ativo):
///   1 Alfa Ltda / Curitiba / 1, 2 Beta Comércio / Londrina / 1,
///   3 D'Ávila & Filhos / Maringá / 0, 4 Gama 50% Off / Curitiba / 1,
///   5 Delta_X / Cascavel / 0, 6 Épsilon / maringá / 1
/// velta_fin.tt_numeros (n): 1 to 600.
class SearchData {
public:
    explicit SearchData(hostdb::Backend backend);
    ~SearchData();
    QSqlDatabase connection() const;

private:
    std::unique_ptr<platform::Database> m_db;
    hostdb::Backend m_backend;
};

/// The shared host database's connection for the backend, with no database component
/// attached to it (to clone its parameters).
QSqlDatabase sharedConnection(hostdb::Backend backend);

/// Text of one column of every row the model has read.
QStringList columnTexts(const QAbstractItemModel* model, int column);

/// The customers' statement as a caller writes it.
QString clientesSql();

} // namespace searchtest
