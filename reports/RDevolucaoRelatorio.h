#pragma once

#include "RDevolucaoLayout.h"
#include "RDevolucaoPedido.h"

#include "platform/db/Query.h"

#include <array>

/// The report of one request, set up the one way the window, the batch export and the tests
/// set it up: the layout of the request over its query, the statement of its layout and
/// break, the twelve parameters bound, the ten header lines and the session's logo and user.
class RDevolucaoRelatorio {
public:
    /// Prepares a query and a layout of its own for the request (prepara()); throws what
    /// prepara() throws.
    explicit RDevolucaoRelatorio(const RDevolucaoPedido& pedido);
    RDevolucaoRelatorio(const RDevolucaoRelatorio&) = delete;
    RDevolucaoRelatorio& operator=(const RDevolucaoRelatorio&) = delete;

    /// The prepared query, closed: opening it is the caller's, as is its row policy.
    platform::Query& query() { return m_query; }
    RDevolucaoLayout& layout() { return m_layout; }
    platform::Report& report() { return *m_layout.report(); }

    /// The ten header lines of a request, in the order of RDevolucaoLayout::cabecalho(): each
    /// code with the description its table holds (the filter's text for all beside 0) and the
    /// period. Reads the descriptions from "Data_Base"; a return reason or destination that
    /// does not exist is refused with the window's warning (std::invalid_argument).
    static std::array<QString, 10> cabecalho(const RDevolucaoPedido& pedido);

    /// Sets up `layout` (the request's layout, analytic or synthetic, over `query`) and
    /// `query` for the request: closes the query, sets the header lines (cabecalho()), reads
    /// the session's logo and user, sets the statement of the layout and break (forward-only)
    /// and binds the parameters. Every statement of its own runs before the query opens: a
    /// streamed PostgreSQL result allows no other on the connection until it is read.
    /// Throws std::invalid_argument as cabecalho() does, and database errors.
    static void prepara(const RDevolucaoPedido& pedido, platform::Query& query,
                        RDevolucaoLayout& layout);

private:
    platform::Query m_query;
    RDevolucaoLayout m_layout;
};
