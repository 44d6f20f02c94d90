/*
 * Small lookups that the module's windows share, each building its own query on the database named
 * by TDataModule_Library. Values are bound as parameters, while table and column names are joined
 * into the text. Company-dependent helpers read the company from the database session, so their
 * answers follow the last SetEmpresa. ParametrosSessao also deletes what it reads, which makes it
 * and LerParametrosSessao one-time reads.
 */
#include "QueryHelpers.h"

#include "DataModule_Library.h"

#include "platform/db/Query.h"

namespace {

// Oracle's UPPER of the host's character set here touches only a-z.
QString upperAscii(QString s) {
    // QString::toUpper would change accented letters too; here "São João" becomes "SãO JOãO".
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

QString variantToText(const QVariant& v) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

// Decides by the variant's type, not its content: an int 12 is a number, a string "12" is not and
// gets bound as text.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

QString NomeEmpresa(double codigo) {
    if (codigo <= 0)
        return QStringLiteral("<Todas>");
    platform::Query q(TDataModule_Library::DatabaseName());
    q.setSql({QStringLiteral(
        "select RAZAO_SOCIAL NOME from VELTA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    q.setFloat(QStringLiteral("empresa"), codigo);
    q.open();
    return upperAscii(q.fieldByName(QStringLiteral("NOME")).asString());
}

QImage LogotipoEmpresa() {
    try {
        platform::Query q(TDataModule_Library::DatabaseName());
        // The company comes from the session, so no parameter is bound.
        q.setSql({QStringLiteral("SELECT LOGOTIPO FROM VELTA_FIS.EMPRESA"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = VELTA.PKG_VELTA.GET_EMPRESA")});
        q.open();
        if (q.isEmpty())
            return {};
        return q.blobImage(QStringLiteral("LOGOTIPO"));
    } catch (const std::exception&) {
        // A failed query or image read gives the same null image as a missing row; the caller
        // can't tell them apart.
        return {};
    }
}

QString UsuarioBanco() {
    platform::Query q(TDataModule_Library::DatabaseName());
    q.setSql({QStringLiteral("select user \"USER\" from dual")});
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

QStringList BuscaValorSql(const QString& tabela, const QString& campo, const QString& chave,
                          const QString& condicao) {
    QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela +
                    QStringLiteral(" WHERE ") + chave + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside the condition from bypassing the key test: "A = 1 OR B =
    // 2" becomes "AND (A = 1 OR B = 2)".
    if (!condicao.isEmpty())
        sql << QStringLiteral("AND (") + condicao + QStringLiteral(")");
    return sql;
}

QVariant BuscaValor(const QString& tabela, const QString& campo, const QString& chave,
                    const QString& condicao, const QVariant& valor) {
    platform::Query q(TDataModule_Library::DatabaseName());
    q.setSql(BuscaValorSql(tabela, campo, chave, condicao));
    // A number is bound as a number: compared with a code column it then means what Oracle's
    // conversion means, and a fractional code is simply not found (as a text, PostgreSQL would
    // refuse to read '1.5' as the column's integer).
    if (isNumber(valor))
        q.setFloat(QStringLiteral("1"), valor.toDouble());
    else
        q.setText(QStringLiteral("1"), variantToText(valor));
    q.open();
    if (q.isEmpty())
        return {};
    const platform::Field f = q.field(0);
    // A row whose field is null and a missing row both come back as an invalid QVariant.
    return f.isNull() ? QVariant() : f.value();
}

QVariant EmpresaAtual() {
    platform::Query q(TDataModule_Library::DatabaseName());
    q.setSql({QStringLiteral("select VELTA.PKG_VELTA.Get_Empresa EMPRESA from dual")});
    q.open();
    return QVariant(q.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

QDateTime DataHoraServidor() {
    platform::Query q(TDataModule_Library::DatabaseName());
    q.setSql({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

QString LerParametrosSessao() {
    const QStringList lines = ParametrosSessao();
    // Every line ends with a break, the last included: "A=1" and "B=2" give "A=1\nB=2\n". No lines
    // give an empty string, not a lone break.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList ParametrosSessao() {
    platform::Query q(TDataModule_Library::DatabaseName());
    // In LIKE the asterisks are plain characters and only % is a wildcard, so this selects names
    // starting with *BDE*. The mark is then removed: "*BDE*USER" with c_value "X" becomes
    // "USER=X".
    q.setSql({QStringLiteral(
        "select * from velta.velta_session where name like '*BDE*%' order by n_value")});
    q.open();
    QStringList result;
    while (!q.eof()) {
        QString name = q.fieldByName(QStringLiteral("name")).asString();
        name.remove(QStringLiteral("*BDE*"));
        result << name + QLatin1Char('=') + q.fieldByName(QStringLiteral("c_value")).asString();
        q.next();
    }
    // The delete reuses the same query object, so the read is closed first. It runs after the loop
    // has copied the rows; an exception while reading leaves them in the table.
    q.close();
    q.setSql({QStringLiteral("delete velta.velta_session where name like '*BDE*%'")});
    q.execSql();
    return result;
}
