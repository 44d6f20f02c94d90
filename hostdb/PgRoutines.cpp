#include "PgRoutines.h"

#include "platform/db/HostNames.h"

using namespace Qt::StringLiterals;

namespace hostdb::detail {

namespace {

QString name(platform::HostRoutine id) {
    return platform::hostRoutineName(id, platform::Dialect::PostgreSQL);
}

/// The helpers that give translated expressions Oracle's meaning. SQL functions, so that
/// the planner inlines them; overloaded where Oracle's meaning depends on the type.
QStringList oracleFunctions() {
    using platform::HostRoutine;
    const QString toText = name(HostRoutine::ToText);
    const QString dateAdd = name(HostRoutine::DateAdd);
    const QString dateSub = name(HostRoutine::DateSub);
    const QString trunc = name(HostRoutine::Trunc);
    const QString mod = name(HostRoutine::Mod);
    const QString comparedText = name(HostRoutine::TextAs);
    // Oracle's TO_NUMBER of a text: numbers only (PostgreSQL's cast also takes NaN and
    // Infinity), refused with Oracle's error.
    const QString textNumber = name(HostRoutine::ToNumber);
    return {
        // A number as Oracle writes it: no trailing zeros, no exponent, no zero before the
        // point. A float keeps 15 significant digits in the conversion to numeric.
        uR"(CREATE FUNCTION %1(p numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT regexp_replace(trim_scale(p)::text, '^(-?)0\.', '\1.')
$$)"_s.arg(toText),
        uR"(CREATE FUNCTION %1(p double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT %1(p::numeric)
$$)"_s.arg(toText),
        uR"(CREATE FUNCTION %1(p integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT p::text
$$)"_s.arg(toText),
        uR"(CREATE FUNCTION %1(p bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT p::text
$$)"_s.arg(toText),
        uR"(CREATE FUNCTION %1(p text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT p
$$)"_s.arg(toText),
        uR"(CREATE FUNCTION %1(p date) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT to_char(p, 'YYYY-MM-DD')
$$)"_s.arg(toText),
        uR"(CREATE FUNCTION %1(p timestamp) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT to_char(p, 'YYYY-MM-DD HH24:MI:SS')
$$)"_s.arg(toText),

        // Date arithmetic in days, with fractions; Oracle dates hold whole seconds.
        uR"(CREATE FUNCTION %1(p timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT p + make_interval(secs => round(n * 86400)::double precision)
$$)"_s.arg(dateAdd),
        uR"(CREATE FUNCTION %1(p timestamp, n double precision) RETURNS timestamp LANGUAGE sql
IMMUTABLE PARALLEL SAFE AS $$
  SELECT %1(p, n::numeric)
$$)"_s.arg(dateAdd),
        uR"(CREATE FUNCTION %1(p timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT %2(p, -n)
$$)"_s.arg(dateSub, dateAdd),
        uR"(CREATE FUNCTION %1(p timestamp, n double precision) RETURNS timestamp LANGUAGE sql
IMMUTABLE PARALLEL SAFE AS $$
  SELECT %2(p, -n::numeric)
$$)"_s.arg(dateSub, dateAdd),
        uR"(CREATE FUNCTION %1(a timestamp, b timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT extract(epoch FROM (a - b)) / 86400
$$)"_s.arg(dateSub),
        // The same calls with numbers: an operand of unknown type may be either.
        uR"(CREATE FUNCTION %1(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT a + b
$$)"_s.arg(dateAdd),
        uR"(CREATE FUNCTION %1(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT a - b
$$)"_s.arg(dateSub),

        // ADD_MONTHS: the last day of a month goes to the last day of the other month.
        uR"(CREATE FUNCTION %1(p timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE
    WHEN p::date = (date_trunc('month', p) + interval '1 month - 1 day')::date
    THEN date_trunc('month', p + trunc(n)::integer * interval '1 month')
         + interval '1 month - 1 day' + p::time
    ELSE p + trunc(n)::integer * interval '1 month' END
$$)"_s.arg(name(HostRoutine::AddMonths)),
        uR"(CREATE FUNCTION %1(p timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT date_trunc('month', p) + interval '1 month - 1 day' + p::time
$$)"_s.arg(name(HostRoutine::LastDay)),

        // TRUNC of a value whose type only the column knows.
        uR"(CREATE FUNCTION %1(p timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT date_trunc('day', p)
$$)"_s.arg(trunc),
        uR"(CREATE FUNCTION %1(p numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT trunc(p)
$$)"_s.arg(trunc),
        uR"(CREATE FUNCTION %1(p double precision) RETURNS double precision LANGUAGE sql
IMMUTABLE PARALLEL SAFE AS $$
  SELECT trunc(p)
$$)"_s.arg(trunc),

        // MOD(a, 0) is a in Oracle, a division by zero here.
        uR"(CREATE FUNCTION %1(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN b = 0 THEN a ELSE mod(a, b) END
$$)"_s.arg(mod),
        uR"(CREATE FUNCTION %1(a double precision, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN b = 0 THEN a ELSE a - b * trunc(a / b) END
$$)"_s.arg(mod),

        // A text compared with a column: Oracle converts it to the column's type. Overloaded
        // by the column's type and inlined, so that "col = f(col, $1)" plans as "col = $1".
        uR"(CREATE FUNCTION %1(t text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF t IS NULL THEN
    RETURN NULL;
  END IF;
  IF t !~ '^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*$' THEN
    RAISE EXCEPTION 'ORA-01722: invalid number';
  END IF;
  RETURN t::numeric;
END
$$)"_s.arg(textNumber),
        uR"(CREATE FUNCTION %1(c numeric, t text) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT %2(t)
$$)"_s.arg(comparedText, textNumber),
        uR"(CREATE FUNCTION %1(c integer, t text) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT %2(t)
$$)"_s.arg(comparedText, textNumber),
        uR"(CREATE FUNCTION %1(c bigint, t text) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT %2(t)
$$)"_s.arg(comparedText, textNumber),
        uR"(CREATE FUNCTION %1(c double precision, t text) RETURNS double precision LANGUAGE sql
IMMUTABLE PARALLEL SAFE AS $$
  SELECT %2(t)::double precision
$$)"_s.arg(comparedText, textNumber),
        uR"(CREATE FUNCTION %1(c text, t text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT t
$$)"_s.arg(comparedText),

        // INSTR with a start position (negative: counted from the end, searching backwards)
        // and an occurrence.
        uR"(CREATE FUNCTION %1(s text, sub text, p_position numeric, p_occurrence numeric)
RETURNS integer LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  v_position integer := trunc(p_position);
  v_occurrence integer := trunc(p_occurrence);
  v_found integer := 0;
  v_length integer;
  v_sub integer;
  i integer;
BEGIN
  IF s IS NULL OR sub IS NULL OR v_position IS NULL OR v_occurrence IS NULL THEN
    RETURN NULL;
  END IF;
  IF v_occurrence < 1 THEN
    RAISE EXCEPTION 'ORA-01428: argument ''%'' is out of range', v_occurrence;
  END IF;
  v_length := length(s);
  v_sub := length(sub);
  IF v_position = 0 OR v_sub = 0 THEN
    RETURN 0;
  END IF;
  IF v_position > 0 THEN
    i := v_position;
    WHILE i + v_sub - 1 <= v_length LOOP
      IF substr(s, i, v_sub) = sub THEN
        v_found := v_found + 1;
        IF v_found = v_occurrence THEN
          RETURN i;
        END IF;
      END IF;
      i := i + 1;
    END LOOP;
  ELSE
    i := least(v_length + v_position + 1, v_length - v_sub + 1);
    WHILE i >= 1 LOOP
      IF substr(s, i, v_sub) = sub THEN
        v_found := v_found + 1;
        IF v_found = v_occurrence THEN
          RETURN i;
        END IF;
      END IF;
      i := i - 1;
    END LOOP;
  END IF;
  RETURN 0;
END
$$)"_s.arg(name(HostRoutine::Instr)),
    };
}

} // namespace

QStringList postgresRoutines() {
    using platform::HostRoutine;
    // Settings read with missing_ok: a session that never set one sees NULL (or '' after a
    // rolled-back set), hence the nullif everywhere.
    return oracleFunctions() +
           QStringList{
               // VELTA.PKG_VELTA
               uR"(CREATE FUNCTION %1() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('velta.empresa', true), '')::numeric, 0)
$$)"_s.arg(name(HostRoutine::GetEmpresa)),
               uR"(CREATE FUNCTION %1(p_empresa double precision) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velta.empresa', coalesce(p_empresa, 0)::numeric::text, false);
END
$$)"_s.arg(name(HostRoutine::SetEmpresa)),
               // Oracle sets the session's date language and formats here; PostgreSQL sessions
               // already speak ISO dates to the driver, so there is nothing to change.
               uR"(CREATE FUNCTION %1() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
END
$$)"_s.arg(name(HostRoutine::SetNlsParameters)),

               // SYSDATE: wall clock of the session's time zone (the workstation's), to the second,
               // constant within a statement like Oracle's.
               uR"(CREATE FUNCTION %1() RETURNS timestamp(0) without time zone
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_offset bigint := coalesce(nullif(current_setting('velta.clock_offset', true), '')::bigint, 0);
  v_base text := nullif(current_setting('velta.clock_base', true), '');
  v_now timestamp;
BEGIN
  IF v_base IS NULL THEN
    v_now := date_trunc('second', statement_timestamp()::timestamp);
  ELSE
    v_now := date_trunc('second', v_base::timestamp);
  END IF;
  RETURN v_now + make_interval(secs => v_offset);
END
$$)"_s.arg(name(HostRoutine::Sysdate)),
               uR"(CREATE FUNCTION %1(p_offset bigint, p_base timestamp without time zone)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velta.clock_offset', coalesce(p_offset, 0)::text, false);
  PERFORM set_config('velta.clock_base',
                     coalesce(to_char(p_base, 'YYYY-MM-DD HH24:MI:SS'), ''), false);
END
$$)"_s.arg(name(HostRoutine::SetClock)),

               // USER
               uR"(CREATE FUNCTION %1() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('velta.user', true), ''), 'VELTA')
$$)"_s.arg(name(HostRoutine::User)),
               uR"(CREATE FUNCTION %1(p_user text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velta.user', coalesce(upper(btrim(p_user)), ''), false);
END
$$)"_s.arg(name(HostRoutine::SetUser)),

               // SET ROLE r IDENTIFIED BY p: checked against the salted hash of the role table.
               uR"(CREATE FUNCTION %1(p_role text, p_password text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_role text := upper(btrim(coalesce(p_role, '')));
  v_salt text;
  v_hash text;
BEGIN
  SELECT salt, hash INTO v_salt, v_hash FROM velta.role_senha WHERE nome_role = v_role;
  IF v_hash IS NULL OR p_password IS NULL
     OR encode(sha256(convert_to(v_salt || p_password, 'UTF8')), 'hex') <> v_hash THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', v_role
      USING ERRCODE = '28P01';
  END IF;
  PERFORM set_config('velta.role', v_role, false);
END
$$)"_s.arg(name(HostRoutine::SetRole)),

               // velta.pkg_erro.mensagem_erro: first matching row of VELTA.ERRO_MENSAGEM; a row
               // without a message returns what its pattern captured (the text of an ORA-20xxx).
               uR"(CREATE FUNCTION %1(p_mensagem text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  r record;
BEGIN
  IF p_mensagem IS NULL THEN
    RETURN NULL;
  END IF;
  FOR r IN SELECT padrao, mensagem FROM velta.erro_mensagem ORDER BY ordem LOOP
    IF p_mensagem ~* r.padrao THEN
      IF r.mensagem IS NULL THEN
        RETURN btrim((regexp_match(p_mensagem, r.padrao, 'i'))[1]);
      END IF;
      RETURN r.mensagem;
    END IF;
  END LOOP;
  RETURN p_mensagem;
END
$$)"_s.arg(name(HostRoutine::MensagemErro)),

               // VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL: the pending list lives in a temporary table
               // of the session, created when first needed.
               uR"(CREATE FUNCTION velta_fis.pkg_inconsistencia_contabil_pendentes() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF to_regclass('pg_temp.velta_inconsistencia_pendente') IS NULL THEN
    CREATE TEMPORARY TABLE velta_inconsistencia_pendente (
      ordem bigserial,
      codigo_empresa integer,
      data date,
      chave integer,
      especie text,
      documento text,
      descricao_erro text);
  END IF;
END
$$)"_s,
               uR"(CREATE FUNCTION %1(
  p_empresa double precision, p_data date, p_chave double precision,
  p_especie text, p_documento text, p_descricao text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM velta_fis.pkg_inconsistencia_contabil_pendentes();
  INSERT INTO pg_temp.velta_inconsistencia_pendente
    (codigo_empresa, data, chave, especie, documento, descricao_erro)
  VALUES (p_empresa, p_data, p_chave, p_especie, p_documento, p_descricao);
END
$$)"_s.arg(name(HostRoutine::InconsistenciaRegistra)),
               uR"(CREATE FUNCTION %1()
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM velta_fis.pkg_inconsistencia_contabil_pendentes();
  INSERT INTO velta_fis.inconsistencia_contabilizacao
    (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
    FROM pg_temp.velta_inconsistencia_pendente ORDER BY ordem;
END
$$)"_s.arg(name(HostRoutine::InconsistenciaGrava)),
               uR"(CREATE FUNCTION %1()
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM velta_fis.pkg_inconsistencia_contabil_pendentes();
  DELETE FROM pg_temp.velta_inconsistencia_pendente;
END
$$)"_s.arg(name(HostRoutine::InconsistenciaZera)),
               uR"(CREATE FUNCTION %1() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_count bigint;
BEGIN
  PERFORM velta_fis.pkg_inconsistencia_contabil_pendentes();
  SELECT count(*) INTO v_count FROM pg_temp.velta_inconsistencia_pendente;
  IF v_count > 0 THEN
    RAISE EXCEPTION 'ORA-20900: CTB_ONLINE - A contabilização on-line rejeitou a operação: há % inconsistência(s) contábil(eis) pendente(s).', v_count
      USING ERRCODE = 'P0001';
  END IF;
END
$$)"_s.arg(name(HostRoutine::InconsistenciaValida)),
           };
}

} // namespace hostdb::detail
