// The contract generator refuses catalogues it cannot read, naming the file and line.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The outcome of one generator run. The header is empty when the generator wrote none.
struct GenRun {
    int exitCode;
    QString err;
    QString header;
};

// Everything happens in a temporary directory that is deleted on return, so the header and the
// error output are read into strings before that.
GenRun generate(const QByteArray& catalogue) {
    QTemporaryDir dir;
    // The file name is part of what the tests expect: errors are located as "U.contract:3", and
    // the header is looked for as out/U.h, so a catalogue has to declare unit U.
    const QString path = dir.filePath(QStringLiteral("U.contract"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(catalogue);
    // Closing writes out buffered data; the generator, a separate process, could otherwise read an
    // incomplete file.
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(VELTA_SOAPGEN), path, dir.filePath(QStringLiteral("out"))});
    p.waitForFinished(60000);
    QFile h(dir.filePath(QStringLiteral("out/U.h")));
    QString header;
    if (h.open(QIODevice::ReadOnly))
        header = QString::fromUtf8(h.readAll());
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()), header};
}

struct BadCatalogue {
    const char* name;
    const char* text;
    const char* error;
};

// The error column is a part of the expected output. Where it holds "U.contract:3", the faulty
// line is the third, after the unit and Namespace lines.
const BadCatalogue kBad[] = {
    {"NoUnit", "Namespace \"urn:x\":\n- `A`: `x` int\n", "no 'unit' line"},
    {"UnknownType", "unit U\nNamespace \"urn:x\":\n- `A`: `x` `Nada`?\n",
     "U.contract:3: unknown type Nada"},
    {"UnknownScalar", "unit U\nNamespace \"urn:x\":\n- `A`: `x` integer\n",
     "unknown scalar type integer"},
    {"BadMark", "unit U\nNamespace \"urn:x\":\n- `A`: `x` int?!\n", "U.contract:3"},
    {"TypeOutsideNamespace", "unit U\n- `A`: `x` int\n", "type outside a Namespace section"},
    {"DeclaredTwice", "unit U\nNamespace \"urn:x\":\n- `A`: `x` int\n- `A`: `y` int\n",
     "declared twice"},
    {"EnumWithoutQuotes", "unit U\nNamespace \"urn:x\":\n- enumeration `E`: A, B\n",
     "double quotes"},
    {"ArrayClause", "unit U\nNamespace \"urn:x\":\n- array `L`: of int; items called `i`\n",
     "unknown array clause"},
    {"PortTypeWithoutStyle",
     "unit U\nporttype `P`\nnamespace \"urn:p\"\nsoapaction \"\"\nencoding \"utf-8\"\n",
     "has no style"},
    {"InfoForUnknownOperation",
     "unit U\nporttype `P`\nnamespace \"urn:p\"\nsoapaction \"\"\nstyle rpc\nencoding none\n"
     "methodinfo `Nada` \"\"\n",
     "methodinfo for unknown operation Nada"},
    {"Gibberish", "unit U\nthis is not a catalogue line\n", "unrecognised line"},
};

class BadCatalogues : public ::testing::TestWithParam<BadCatalogue> {};

TEST_P(BadCatalogues, StopTheBuildWithALocatedError) {
    const GenRun r = generate(GetParam().text);
    // Python also exits with 1 on an uncaught exception, so the exit code alone does not show a
    // deliberate refusal; the message check below does.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().error))) << r.err.toStdString();
    EXPECT_TRUE(r.header.isEmpty());
}

// The name column becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Generator, BadCatalogues, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Generator, RenamesAndElementClassNumbering) {
    // The rename has to reach references as well as the class itself: Proximo is declared with
    // type A7, and its getter is expected to return A2.
    const GenRun r = generate("unit U\nelementclasses all\nrename `A7` `A2`\n"
                              "Namespace `X`:\n- `A7` (XML `A`): `Proximo` `A7`?~\n"
                              "- `A`: `Nome` string?\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.header.contains(QLatin1String("class A2 : public ::platform::soap::TRemotable")));
    EXPECT_TRUE(r.header.contains(QLatin1String("::U::A2* Proximo() const")));
    // "A" is a class of the unit, so A2's element class is A3 and A's is A4.
    EXPECT_TRUE(r.header.contains(QLatin1String("class A3 : public ::U::A2")));
    EXPECT_TRUE(r.header.contains(QLatin1String("class A4 : public ::U::A")));
}

} // namespace
