/*
 * Holds the table that ties each routine to its Oracle, SQLite and PostgreSQL names, and answers
 * lookups in it. hostRoutineName goes from an identifier to an engine's name, while hostCallName
 * goes from the parts of an Oracle call and falls back to a naming rule when the table has no
 * match. The lists of session settings and schemas are fixed and built on first use.
 */
#include "HostNames.h"

#include <iterator>

namespace platform {

namespace {

// SQLite functions belong to the connection, so a schema can only be a prefix there. An empty
// name: the engine's own function serves (PostgreSQL has lpad, CAST AS numeric, to_date).
constexpr HostRoutineNames kRoutines[] = {
    {HostRoutine::GetEmpresa, "VELTA.PKG_VELTA.GET_EMPRESA", "velta_pkg_velta_get_empresa",
     "velta.pkg_velta_get_empresa"},
    {HostRoutine::SetEmpresa, "VELTA.PKG_VELTA.SET_EMPRESA", "velta_pkg_velta_set_empresa",
     "velta.pkg_velta_set_empresa"},
    {HostRoutine::SetNlsParameters, "VELTA.SET_NLS_PARAMETERS", "velta_set_nls_parameters",
     "velta.set_nls_parameters"},
    {HostRoutine::MensagemErro, "VELTA.PKG_ERRO.MENSAGEM_ERRO", "velta_pkg_erro_mensagem_erro",
     "velta.pkg_erro_mensagem_erro"},
    {HostRoutine::InconsistenciaRegistra, "VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA",
     "velta_fis_pkg_inconsistencia_contabil_registra",
     "velta_fis.pkg_inconsistencia_contabil_registra"},
    {HostRoutine::InconsistenciaGrava, "VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
     "velta_fis_pkg_inconsistencia_contabil_grava_inconsistencia",
     "velta_fis.pkg_inconsistencia_contabil_grava_inconsistencia"},
    {HostRoutine::InconsistenciaZera, "VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
     "velta_fis_pkg_inconsistencia_contabil_zera_inconsistencia",
     "velta_fis.pkg_inconsistencia_contabil_zera_inconsistencia"},
    {HostRoutine::InconsistenciaValida, "VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.VALIDA",
     "velta_fis_pkg_inconsistencia_contabil_valida",
     "velta_fis.pkg_inconsistencia_contabil_valida"},
    {HostRoutine::Sysdate, "SYSDATE", "velta_sysdate", "velta.sysdate"},
    {HostRoutine::User, "USER", "velta_user", "velta.db_user"},
    {HostRoutine::SetRole, "", "velta_set_role", "velta.set_role"},
    {HostRoutine::SetClock, "VELTA.SET_CLOCK", "velta_set_clock", "velta.set_clock"},
    {HostRoutine::SetUser, "VELTA.SET_USER", "velta_set_user", "velta.set_user"},
    {HostRoutine::SessaoId, "VELTA.SESSAO_ID", "velta_sessao_id", "velta.sessao_id"},
    {HostRoutine::ToText, "", "velta_to_text", "velta.to_text"},
    {HostRoutine::ToNumber, "", "velta_to_number", "velta.to_number"},
    {HostRoutine::ToDate, "", "velta_to_date", ""},
    {HostRoutine::DateAdd, "", "velta_add", "velta.date_add"},
    {HostRoutine::DateSub, "", "velta_sub", "velta.date_sub"},
    {HostRoutine::AddMonths, "", "velta_add_months", "velta.add_months"},
    {HostRoutine::LastDay, "", "velta_last_day", "velta.last_day"},
    {HostRoutine::Trunc, "", "velta_trunc", "velta.trunc"},
    {HostRoutine::Instr, "", "velta_instr", "velta.instr"},
    {HostRoutine::Lpad, "", "velta_lpad", ""},
    {HostRoutine::Rpad, "", "velta_rpad", ""},
    {HostRoutine::Mod, "", "velta_mod", "velta.mod"},
    {HostRoutine::Divisor, "", "velta_divisor", ""},
    {HostRoutine::TextAs, "", "velta_compared_text", "velta.compared_text"},
};

} // namespace

// Copies the table once; the two lookups below read the constant array directly and do not depend
// on this vector.
const std::vector<HostRoutineNames>& hostRoutines() {
    // Built on first use: the translator can run while the library is still loading.
    static const std::vector<HostRoutineNames> routines(std::begin(kRoutines), std::end(kRoutines));
    return routines;
}

// The result is empty for a routine the engine provides itself, such as ToDate on PostgreSQL, so a
// caller must be ready for that. Any dialect but PostgreSQL gets the SQLite name.
QString hostRoutineName(HostRoutine id, Dialect dialect) {
    for (const HostRoutineNames& r : kRoutines)
        if (r.id == id)
            return QString::fromLatin1(dialect == Dialect::PostgreSQL ? r.postgres : r.sqlite);
    return QString();
}

// PgStream's carrySessionSettings copies these from the host's session to its own read connection.
// State kept under a setting that is not listed here would not reach those reads.
const QStringList& hostSessionSettings() {
    static const QStringList names{
        QStringLiteral("velta.empresa"),    QStringLiteral("velta.clock_offset"),
        QStringLiteral("velta.clock_base"), QStringLiteral("velta.user"),
        QStringLiteral("velta.role"),
    };
    return names;
}

const QStringList& hostSchemas() {
    static const QStringList names{QStringLiteral("velta"),     QStringLiteral("velta_fin"),
                                   QStringLiteral("velta_fis"), QStringLiteral("velta_ven"),
                                   QStringLiteral("velta_mat"), QStringLiteral("velta_rh")};
    return names;
}

// The whole name must match: "VELTA_FIS" does, "velta_f" does not.
bool isHostSchemaName(const QString& name) {
    return hostSchemas().contains(name, Qt::CaseInsensitive);
}

// The table goes first because some names do not follow the rule: USER becomes velta.db_user on
// PostgreSQL, which joining the parts would never give.
QString hostCallName(const QStringList& parts, Dialect dialect) {
    // The table's Oracle names are upper case and the comparison is case-sensitive, so the joined
    // parts are raised to match.
    const QString oracle = parts.join(u'.').toUpper();
    for (const HostRoutineNames& r : kRoutines)
        if (oracle == QLatin1String(r.oracle))
            return QString::fromLatin1(dialect == Dialect::PostgreSQL ? r.postgres : r.sqlite);
    // A single name outside the table has no schema to fold in and passes through unchanged.
    if (parts.size() == 1)
        return parts.front();
    // Only the first dot survives, since PostgreSQL would not read a package as a level between
    // schema and function: velta, pkg_x, foo becomes velta.pkg_x_foo.
    if (dialect == Dialect::PostgreSQL)
        return parts.front() + u'.' + parts.mid(1).join(u'_');
    // The same parts give velta_pkg_x_foo here, with the schema as a mere prefix.
    return parts.join(u'_');
}

} // namespace platform
