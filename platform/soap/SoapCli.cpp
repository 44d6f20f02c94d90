/*
 * Runs the "soap" subcommand by reading two registries that the caller has filled and must keep
 * alive, since they are held by reference. run() matches the arguments against three forms and
 * returns 0 on success, 1 when a well-formed request fails and 2 when the arguments fit no form.
 * The listing is worked out here by matching types to port types through their unit; WSDL text and
 * envelopes come from WsdlWriter and EnvelopeWriter.
 */
#include "SoapCli.h"

#include "EnvelopeWriter.h"
#include "SoapError.h"
#include "WsdlWriter.h"

#include <QDir>
#include <QSaveFile>

namespace platform::soap {

SoapCli::SoapCli(const TInvokableClassRegistry& invokables, const TRemotableTypeRegistry& types)
    : m_invokables(invokables), m_types(types) {}

QStringList SoapCli::listing() const {
    QStringList lines;
    for (const auto* entry : m_invokables.entries()) {
        const char* unit = entry->info->unit;
        int classes = 0, elements = 0, enums = 0, arrays = 0, aliases = 0;
        for (const auto* t : m_types.entries()) {
            // A type counts for a port type when the unit texts are equal; the pointers may differ
            // for equal texts. Two port types of one unit therefore show the same type counts.
            if (qstrcmp(t->type->unit, unit) != 0)
                continue;
            switch (t->type->kind) {
            case TypeKind::Class:
                // The conditional picks the counter to raise, so an element class is counted under
                // elements and not also under classes.
                ++(t->type->elementOf ? elements : classes);
                break;
            case TypeKind::Enumeration:
                ++enums;
                break;
            case TypeKind::Array:
                ++arrays;
                break;
            case TypeKind::StringAlias:
                ++aliases;
                break;
            }
        }
        lines.append(QStringList{QString::fromUtf8(unit), QString::fromUtf8(entry->info->name),
                                 QString::number(entry->info->operationCount),
                                 QString::number(classes), QString::number(elements),
                                 QString::number(enums), QString::number(arrays),
                                 QString::number(aliases)}
                         .join(QLatin1Char('\t')));
    }
    return lines;
}

int SoapCli::run(const QStringList& args, QTextStream& out, QTextStream& err) const {
    const auto usage = [&err] {
        err << "usage: velta-host soap --list | --wsdl DIR | --envelope PORTTYPE OPERATION\n";
        return 2;
    };
    try {
        // The whole list is compared, so an extra argument after --list ends in the usage text.
        if (args == QStringList{QStringLiteral("--list")}) {
            for (const QString& line : listing())
                out << line << '\n';
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("--wsdl")) {
            QDir dir(args[1]);
            if (!dir.exists() && !QDir().mkpath(args[1])) {
                err << "velta-host: cannot create " << args[1] << '\n';
                return 1;
            }
            WsdlWriter writer(m_invokables, m_types);
            for (const auto* entry : m_invokables.entries()) {
                const QString name = QString::fromUtf8(entry->info->name);
                // QSaveFile replaces the target only in commit(), so a failed write, or a
                // SoapError from the writer, leaves an earlier file of that name as it was. Files
                // committed for earlier port types in the loop stay.
                QSaveFile file(dir.filePath(name + QStringLiteral(".wsdl")));
                if (!file.open(QIODevice::WriteOnly) || file.write(writer.write(name)) < 0 ||
                    !file.commit()) {
                    err << "velta-host: cannot write " << file.fileName() << ": "
                        << file.errorString() << '\n';
                    return 1;
                }
                out << file.fileName() << '\n';
            }
            return 0;
        }
        if (args.size() == 3 && args[0] == QLatin1String("--envelope")) {
            const auto* entry = m_invokables.find(args[1]);
            if (!entry) {
                err << "velta-host: no port type " << args[1] << '\n';
                return 1;
            }
            const OperationDecl* op = entry->operation(args[2]);
            if (!op) {
                err << "velta-host: " << args[1] << " has no operation " << args[2] << '\n';
                return 1;
            }
            EnvelopeWriter writer(m_invokables, m_types);
            out << QString::fromUtf8(
                writer.request(args[1], args[2], EnvelopeWriter::emptyArguments(*op), true));
            return 0;
        }
    } catch (const SoapError& e) {
        // A SoapError thrown in any of the three forms becomes one line on err and exit code 1;
        // other exceptions pass to the caller.
        err << "velta-host: " << e.message() << '\n';
        return 1;
    }
    return usage();
}

} // namespace platform::soap
