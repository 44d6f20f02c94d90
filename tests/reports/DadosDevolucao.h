#pragma once

#include <QSqlDatabase>

/// A small hand-made host data set for the returns-by-destination report, with its expected
/// rows and sums written in the tests (March 2026 unless said otherwise):
///
/// | item | BO/seq | date  | comp | customer (type) | agent | product (unit) | dest | value basis |
/// |------|--------|-------|------|-----------------|-------|----------------|------|-------------|
/// | I1   | 1/1    | 02/03 | 1    | 501 (10)        | 101   | 1001 (KG)      | 1    | recv
/// weight 52.5 x 20 = 1050.00 | | I2   | 1/2    | 02/03 | 1    | 501 (10)        | 101   | 1002
/// (CX)      | 2    | no recv qty: returned 4 x 12.5 = 50.00 | | I3   | 2/1    | 05/03 | 1    | 502
/// (none)      | 101   | 1001 (KG)      | 1    | no recv weight: item weight 30.25 x 20 = 605.00 |
/// | I4   | 3/1    | 05/03 | 1    | 503 (20)        | 102   | 2001 (KG)      | 2    | 15.5 x 30 =
/// 465.00 | | I5   | 3/2    | 05/03 | 1    | 503 (20)        | 102   | 1002 (CX)      | none
/// | 2.333 x 12.5 = 29.16 | | I6   | 4/1    | 09/03 | 1    | 501 (10)        | 101   | 1002 (CX) |
/// 1    | 1.004 x 12.5 = 12.55 | | I7   | 4/2    | 09/03 | 1    | 501 (10)        | 101   | 1002
/// (CX)      | 1    | 1.004 x 12.5 = 12.55 | | I8   | 5/1    | 12/03 | 1    | 501 (10)        | 101
/// | 1001 (KG)      | 2    | 11 x 20 = 220.00 | | I9   | 6/1    | 20/03 | 2    | 504 (10)        |
/// 103   | 2001 (KG)      | 1    | 25 x 30 = 750.00 | | I10  | 7/1    | 01/04 | 1    | 501 (10) |
/// 101   | 1001 (KG)      | 1    | outside March |
///
/// plus a sales billing record (origin 'V') that no report may show. Users: VELTA sees every
/// region and is assigned regions 1 and 5; VENDEDOR may not see every region and has region 1.
namespace dados {

/// Inserts the data set into a freshly created host schema.
void insere(QSqlDatabase db);

} // namespace dados
