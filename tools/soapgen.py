#!/usr/bin/python3
"""Generates the C++ of one SOAP service unit from its contract catalogue.

    soapgen.py CATALOGUE OUTDIR

writes OUTDIR/<Unit>.h and OUTDIR/<Unit>.cpp. The catalogue format is described in
soap/README.md. Any error names the file and line and stops the build.
"""
import os
import re
import sys
import uuid

DATACONTRACT = "http://schemas.datacontract.org/2004/07/"

SCALARS = {
    "string": ("String", "QString"),
    "int": ("Int", "qint32"),
    "short": ("Short", "qint16"),
    "unsignedByte": ("UnsignedByte", "quint8"),
    "long": ("Long", "qint64"),
    "double": ("Double", "double"),
    "boolean": ("Boolean", "bool"),
    "decimal": ("Decimal", "::platform::soap::TXSDecimal*"),
    "dateTime": ("DateTime", "::platform::soap::TXSDateTime*"),
    "anyType": ("AnyType", "QVariant"),
    "xmldoc": ("XmlDocument", "std::shared_ptr<QDomDocument>"),
}
VALUE_SCALARS = {"int", "short", "unsignedByte", "long", "double", "boolean"}
INT_SCALARS = {"int", "short", "unsignedByte", "long"}
OBJECT_SCALARS = {"decimal", "dateTime"}
MARKS = {"?": "Optional", "~": "Nillable", "*": "Unbounded", "^": "Unqualified", "&": "Reference"}

CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char8_t char16_t char32_t class compl concept const consteval constexpr constinit const_cast
continue co_await co_return co_yield decltype default delete do double dynamic_cast else enum
explicit export extern false float for friend goto if inline int long mutable namespace new
noexcept not not_eq nullptr operator or or_eq private protected public register
reinterpret_cast requires return short signed sizeof static static_assert static_cast struct
switch template this thread_local throw true try typedef typeid typename union unsigned using
virtual void volatile wchar_t while xor xor_eq signals slots emit foreach forever NULL""".split())


class CatalogueError(Exception):
    pass


class Ns:
    """A namespace: a literal URI or a deployment setting with its default."""

    def __init__(self, literal=None, key=None, default=None):
        self.literal, self.key, self.default = literal, key, default

    def cpp(self):
        if self.key is None:
            return "QStringLiteral(%s)" % cstr(self.literal)
        return "::platform::soap::ServiceSettings::value(QStringLiteral(%s), QStringLiteral(%s))" % (
            cstr(self.key), cstr(self.default))


class Field:
    def __init__(self, name, tref, marks, line):
        self.name, self.tref, self.marks, self.line = name, tref, marks, line


class Type:
    def __init__(self, kind, name, xml, ns, tags, line):
        self.kind, self.name, self.xml, self.ns, self.tags, self.line = kind, name, xml, ns, tags, line
        self.fields = []       # class
        self.element = None    # array: element type reference
        self.item = None       # array: item name or None
        self.form = "Literal"  # array: Literal, Encoded, Base64
        self.texts = []        # enumeration
        self.element_class = None  # name of its element class, if any


class Param:
    def __init__(self, name, tref, marks, mode):
        self.name, self.tref, self.marks, self.mode = name, tref, marks, mode


class Operation:
    def __init__(self, name, params, result, result_marks, line):
        self.name, self.params, self.result, self.result_marks, self.line = (
            name, params, result, result_marks, line)


class PortType:
    def __init__(self, name, guid, line):
        self.name, self.guid, self.line = name, guid, line
        self.ns = None
        self.soapaction = None  # (prefix_is_namespace, text)
        self.style = None
        self.encoding = None
        self.details = "explicit"
        self.methodinfos = []  # (op, options, flags)
        self.paraminfos = []   # (op, name, options, flags)
        self.operations = []


def cstr(s):
    out = ['"']
    for ch in s:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 0x20:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def identifier(text):
    """A C++ identifier for an enumeration text: letters kept, accents folded, others '_'."""
    import unicodedata
    folded = unicodedata.normalize("NFKD", text)
    ident = "".join(c if (c.isascii() and (c.isalnum() or c == "_")) else ("" if unicodedata.combining(c) else "_")
                    for c in folded)
    if not ident or ident[0].isdigit():
        ident = "_" + ident
    if ident in CPP_KEYWORDS:
        ident += "_"
    return ident


class Parser:
    def __init__(self):
        self.unit = None
        self.types = []
        self.porttypes = []
        self.renames = {}
        self.element_names = {}
        self.element_classes_all = False
        self.files = []

    def error(self, where, msg):
        raise CatalogueError("%s: %s" % (where, msg))

    def parse_file(self, path, tag_filter=None, top=True):
        self.files.append(path)
        ns = None
        table = None  # None, "envelope", "page", "operations"
        with open(path, encoding="utf-8") as f:
            lines = f.readlines()
        for lineno, raw in enumerate(lines, 1):
            where = "%s:%d" % (path, lineno)
            line = raw.rstrip("\n").strip()
            if not line or line.startswith("#"):
                continue
            try:
                ns, table = self.parse_line(line, where, ns, table, tag_filter, top, path)
            except CatalogueError:
                raise
            except Exception as e:  # any slip of the parser becomes a located error
                self.error(where, "cannot read line (%s): %s" % (e, line))

    def parse_line(self, line, where, ns, table, tag_filter, top, path):
        m = re.match(r"^unit\s+(\w+)$", line)
        if m:
            if not top:
                self.error(where, "an included catalogue cannot name a unit")
            self.unit = m.group(1)
            return ns, table
        m = re.match(r'^include\s+"([^"]+)"\s+\[([A-Z])\]$', line)
        if m:
            self.parse_file(os.path.join(os.path.dirname(path), m.group(1)), m.group(2), False)
            return None, None
        m = re.match(r"^rename\s+`(\w+)`\s+`(\w+)`$", line)
        if m:
            self.renames[m.group(1)] = m.group(2)
            return ns, table
        m = re.match(r"^elementclasses\s+(all|none)$", line)
        if m:
            self.element_classes_all = m.group(1) == "all"
            return ns, table
        m = re.match(r"^element\s+`(\w+)`\s+`(\w+)`$", line)
        if m:
            self.element_names[m.group(1)] = m.group(2)
            return ns, table
        m = re.match(r"^Namespace\s+(.*):$", line)
        if m:
            return self.parse_ns(m.group(1), where), None
        if line == "Result envelope instances:":
            return ns, "envelope"
        if line == "Page instances:":
            return ns, "page"
        m = re.match(r"^porttype\s+`(\w+)`(?:\s+(\{[0-9A-Fa-f-]{36}\}))?$", line)
        if m:
            if not top:
                self.error(where, "port types belong to the unit's own catalogue")
            self.porttypes.append(PortType(m.group(1), m.group(2), where))
            return ns, "operations"
        if self.porttypes and table == "operations" and not line.startswith("|"):
            if self.parse_porttype_setting(self.porttypes[-1], line, where):
                return ns, table
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip("|").split("|")]
            if not cells[0].startswith("`"):
                return ns, table  # table heading or rule
            if table == "operations":
                self.parse_operation(cells, where)
            elif table in ("envelope", "page"):
                self.parse_instance(table, cells, ns, where, tag_filter)
            else:
                self.error(where, "table row outside an operations or instances table")
            return ns, table
        if line.startswith("- "):
            if ns is None:
                self.error(where, "type outside a Namespace section")
            self.parse_type(line[2:], ns, where, tag_filter)
            return ns, None if table == "operations" else table
        self.error(where, "unrecognised line: %s" % line)

    def parse_ns(self, text, where):
        m = re.match(r"^`([^`]+)`$", text)
        if m:
            return Ns(literal=DATACONTRACT + m.group(1))
        m = re.match(r'^"([^"]*)"$', text)
        if m:
            return Ns(literal=m.group(1))
        m = re.match(r'^setting\s+"([^"]+)"\s+"([^"]*)"$', text)
        if m:
            return Ns(key=m.group(1), default=m.group(2))
        self.error(where, "bad namespace: %s" % text)

    def parse_porttype_setting(self, pt, line, where):
        m = re.match(r"^namespace\s+(.*)$", line)
        if m:
            pt.ns = self.parse_ns(m.group(1), where)
            return True
        m = re.match(r'^soapaction\s+(namespace\s*\+\s*)?"((?:[^"\\]|\\.)*)"$', line)
        if m:
            pt.soapaction = (bool(m.group(1)), unescape(m.group(2)))
            return True
        m = re.match(r"^style\s+(document|rpc)$", line)
        if m:
            pt.style = m.group(1)
            return True
        m = re.match(r'^encoding\s+(?:"([^"]*)"|(none))$', line)
        if m:
            pt.encoding = "" if m.group(2) else m.group(1)
            return True
        m = re.match(r"^details\s+(transport|explicit)$", line)
        if m:
            pt.details = m.group(1)
            return True
        m = re.match(r'^methodinfo\s+`(\w+)`\s+"((?:[^"\\]|\\.)*)"\s*([?~*^&]*)$', line)
        if m:
            pt.methodinfos.append((m.group(1), unescape(m.group(2)), m.group(3)))
            return True
        m = re.match(r'^paraminfo\s+`(\w+)`\s+`(\w+)`\s+"((?:[^"\\]|\\.)*)"\s*([?~*^&]*)$', line)
        if m:
            pt.paraminfos.append((m.group(1), m.group(2), unescape(m.group(3)), m.group(4)))
            return True
        return False

    def parse_head(self, text, where):
        """`Name` (XML `Xml`) [TAGS] -> name, xml, tags."""
        m = re.match(r"^`(\w+)`(?:\s+\(XML\s+`(\w+)`\))?(?:\s+\[([A-Z]+)\])?$", text.strip())
        if not m:
            self.error(where, "bad type heading: %s" % text)
        return m.group(1), m.group(2) or m.group(1), m.group(3)

    def keep(self, tags, tag_filter):
        return tag_filter is None or tags is None or tag_filter in tags

    def parse_type(self, text, ns, where, tag_filter):
        kind = "class"
        for k in ("enumeration", "array"):
            if text.startswith(k + " "):
                kind, text = k, text[len(k) + 1:]
        head, sep, body = text.partition(":")
        if not sep:
            self.error(where, "type line without ':'")
        name, xml, tags = self.parse_head(head, where)
        if not self.keep(tags, tag_filter):
            return
        body = body.strip()
        t = Type(kind, name, xml, ns, tags, where)
        if kind == "enumeration":
            t.texts = re.findall(r'"([^"]*)"', body)
            if not t.texts or re.sub(r'"[^"]*"', "", body).replace(",", "").strip():
                self.error(where, "an enumeration lists its texts in double quotes")
        elif kind == "array":
            self.parse_array(t, body, where)
        elif body == "string alias":
            t.kind = "alias"
        elif body in ("", "(none)"):
            pass
        else:
            for part in body.split(";"):
                t.fields.append(self.parse_field(part.strip(), where))
        self.add_type(t, where)

    def parse_array(self, t, body, where):
        if body.startswith("a byte array") or body == "base64 of unsignedByte":
            t.form, t.element = "Base64", ("unsignedByte", None)
            return
        clauses = [c.strip() for c in body.split(";")]
        m = re.match(r"^(SOAP-encoded array of|of)\s+(`\w+`|\w+)$", clauses[0])
        if not m:
            self.error(where, "an array reads 'of TYPE; items named `Item`'")
        t.form = "Encoded" if m.group(1).startswith("SOAP") else "Literal"
        t.element = (m.group(2).strip("`"), m.group(2).startswith("`"))
        for c in clauses[1:]:
            mi = re.match(r"^items named `(\w+)`$", c)
            if mi:
                t.item = mi.group(1)
            elif c == "no item name registered":
                t.item = None
            else:
                self.error(where, "unknown array clause: %s" % c)

    def parse_tref(self, text, where):
        """TYPE MARKS -> ((name, registered), marks)."""
        m = re.match(r"^(`\w+`|\w+)([?~*^&]*)$", text.strip())
        if not m:
            self.error(where, "bad type: %s" % text)
        tok = m.group(1)
        if tok.startswith("`"):
            return (tok.strip("`"), True), m.group(2)
        if tok not in SCALARS:
            self.error(where, "unknown scalar type %s (registered types go in backticks)" % tok)
        return (tok, False), m.group(2)

    def parse_field(self, text, where):
        m = re.match(r"^`(\w+)`\s+(.+)$", text)
        if not m:
            self.error(where, "bad field: %s" % text)
        tref, marks = self.parse_tref(m.group(2), where)
        return Field(m.group(1), tref, marks, where)

    def parse_instance(self, table, cells, ns, where, tag_filter):
        if len(cells) not in (3, 4):
            self.error(where, "an instance row has XML name, class, type and optional tags")
        xml = cells[0].strip("`")
        name = cells[1].strip("`")
        tags = cells[3].strip("[]") if len(cells) == 4 and cells[3] else None
        if not self.keep(tags, tag_filter):
            return
        tref, marks = self.parse_tref(cells[2], where)
        t = Type("class", name, xml, ns, tags, where)
        if table == "envelope":
            t.fields = [Field("CodigoMensagem", ("int", False), "?", where),
                        Field("DataRetorno", ("string", False), "?~", where),
                        Field("Mensagem", ("string", False), "?~", where),
                        Field("Objeto", tref, marks, where),
                        Field("Status", ("boolean", False), "?", where)]
        else:
            t.fields = [Field("Itens", tref, marks, where),
                        Field("NumeroTotalDeRegistro", ("int", False), "?", where)]
        self.add_type(t, where)

    def add_type(self, t, where):
        self.types.append(t)

    def parse_operation(self, cells, where):
        if len(cells) != 3:
            self.error(where, "an operation row has name, parameters and result")
        name = cells[0].strip("`")
        params = []
        if cells[1] != "(none)":
            for p in [p.strip() for p in cells[1].split(",")]:
                m = re.match(r"^(?:(var|out)\s+)?`(\w+)`\s+(.+)$", p)
                if not m:
                    self.error(where, "bad parameter: %s" % p)
                tref, marks = self.parse_tref(m.group(3), where)
                params.append(Param(m.group(2), tref, marks, {"var": "Var", "out": "Out"}.get(m.group(1), "Value")))
        result, rmarks = (None, "")
        if cells[2] != "(none)":
            result, rmarks = self.parse_tref(cells[2], where)
        self.porttypes[-1].operations.append(Operation(name, params, result, rmarks, where))


def unescape(s):
    return re.sub(r"\\(.)", r"\1", s)


class Unit:
    """The parsed catalogue with names resolved, renames applied and element classes placed."""

    def __init__(self, p):
        if not p.unit:
            raise CatalogueError("%s: no 'unit' line" % p.files[0])
        self.name = p.unit
        self.porttypes = p.porttypes
        ren = lambda n: p.renames.get(n, n)
        for t in p.types:
            t.name = ren(t.name)
            for f in t.fields:
                if f.tref[1]:
                    f.tref = (ren(f.tref[0]), True)
            if t.element and t.element[1]:
                t.element = (ren(t.element[0]), True)
        for pt in self.porttypes:
            for op in pt.operations:
                for prm in op.params:
                    if prm.tref[1]:
                        prm.tref = (ren(prm.tref[0]), True)
                if op.result and op.result[1]:
                    op.result = (ren(op.result[0]), True)
        self.types = []
        self.by_name = {}
        for t in p.types:
            if t.name in self.by_name:
                raise CatalogueError("%s: type %s declared twice (first at %s)" % (t.line, t.name, self.by_name[t.name].line))
            self.by_name[t.name] = t
            self.types.append(t)
        # Element classes: the XML name, numbered from 2 where the name is taken in the unit.
        taken = set(self.by_name)
        overrides = {ren(k): v for k, v in p.element_names.items()}
        for k in overrides:
            if k not in self.by_name or self.by_name[k].kind != "class":
                raise CatalogueError("element class for unknown class %s" % k)
        for t in self.types:
            if t.kind != "class" or not (p.element_classes_all or t.name in overrides):
                continue
            name = overrides.get(t.name)
            if name is None:
                name, n = t.xml, 2
                while name in taken:
                    name, n = "%s%d" % (t.xml, n), n + 1
            elif name in taken:
                raise CatalogueError("%s: element class name %s is taken" % (t.line, name))
            taken.add(name)
            t.element_class = name
        for t in self.types:
            names = set()
            for f in t.fields:
                self.check_ref(f.tref, f.line)
                # A property becomes members named after it; these names cannot be members.
                if f.name in CPP_KEYWORDS or f.name in ("soapType", "soapProperties", "soapTypeInfo") \
                        or f.name == t.name or f.name == t.element_class:
                    raise CatalogueError("%s: property name %s cannot be a member of %s" % (f.line, f.name, t.name))
                if f.name in names:
                    raise CatalogueError("%s: %s has two properties %s" % (f.line, t.name, f.name))
                names.add(f.name)
            if t.kind == "array" and t.element[1]:
                self.check_ref(t.element, t.line)
        for pt in self.porttypes:
            for what, val in (("namespace", pt.ns), ("soapaction", pt.soapaction), ("style", pt.style),
                              ("encoding", pt.encoding)):
                if val is None:
                    raise CatalogueError("%s: port type %s has no %s" % (pt.line, pt.name, what))
            ops = {o.name for o in pt.operations}
            for op in pt.operations:
                for prm in op.params:
                    self.check_ref(prm.tref, op.line)
                if op.result:
                    self.check_ref(op.result, op.line)
            for mi in pt.methodinfos:
                if mi[0] not in ops:
                    raise CatalogueError("%s: methodinfo for unknown operation %s" % (pt.line, mi[0]))
            for pi in pt.paraminfos:
                if pi[0] not in ops:
                    raise CatalogueError("%s: paraminfo for unknown operation %s" % (pt.line, pi[0]))

    def check_ref(self, tref, where):
        if tref[1] and tref[0] not in self.by_name:
            raise CatalogueError("%s: unknown type %s" % (where, tref[0]))


# ---------------------------------------------------------------- C++ emission

HEADER_INCLUDES = (
    ['"platform/soap/PropertyAccess.h"', '"platform/soap/SoapTypeInfo.h"',
     '"platform/soap/TRemotable.h"', '"platform/soap/TXSDateTime.h"',
     '"platform/soap/TXSDecimal.h"', '"platform/soap/Value.h"'],
    ["<QByteArray>", "<QDomDocument>", "<QList>", "<QString>", "<QVariant>"],
    ["<memory>", "<optional>"],
)
SOURCE_INCLUDES = (
    ['"platform/soap/ServiceSettings.h"', '"platform/soap/TInvokableClassRegistry.h"',
     '"platform/soap/TRemotableTypeRegistry.h"'],
)
# The value a new instance holds in a plain field (the wire's zero).
PLAIN_INITIALISERS = {"qint32": " = 0", "qint16": " = 0", "quint8": " = 0", "qint64": " = 0",
                      "double": " = 0", "bool": " = false"}


def emit_includes(w, groups):
    for group in groups:
        for header in group:
            w("#include %s" % header)
        w("")


class Emitter:
    def __init__(self, unit):
        self.u = unit
        self.q = "::" + unit.name + "::"

    def info_ref(self, name):
        t = self.u.by_name[name]
        if t.kind == "class":
            return "&%s%s::soapTypeInfo" % (self.q, name)
        return "&%s%s_Info" % (self.q, name)

    def tref_init(self, tref):
        name, reg = tref
        if reg:
            return "{::platform::soap::Scalar::Registered, %s}" % self.info_ref(name)
        return "{::platform::soap::Scalar::%s, nullptr}" % SCALARS[name][0]

    def flags(self, marks):
        fl = [("::platform::soap::" + MARKS[m]) for m in marks]
        return " | ".join(fl) if fl else "::platform::soap::NoFlag"

    # C++ type of a value of a type reference
    def cpp_type(self, tref, nillable=False):
        name, reg = tref
        if not reg:
            base = SCALARS[name][1]
            if nillable and name in VALUE_SCALARS:
                return "std::optional<%s>" % base
            return base
        t = self.u.by_name[name]
        if t.kind == "class":
            return "%s%s*" % (self.q, name)
        if t.kind == "alias":
            return "QString"
        if t.kind == "enumeration":
            return ("std::optional<%s%s>" if nillable else "%s%s") % (self.q, name)
        return self.q + name  # array typedef

    def array_item_cpp(self, t):
        if t.form == "Base64":
            return None
        return self.cpp_type(t.element)

    def owning(self, tref):
        name, reg = tref
        if not reg:
            return name in OBJECT_SCALARS
        t = self.u.by_name[name]
        if t.kind == "class":
            return True
        if t.kind == "array" and t.form != "Base64":
            return self.owning(t.element)
        return False

    def is_array(self, tref):
        return tref[1] and self.u.by_name[tref[0]].kind == "array"

    def header(self):
        u = self.u
        out = []
        w = out.append
        w("// Generated by tools/soapgen.py from the %s contract catalogue. Do not edit." % u.name)
        w("#pragma once")
        w("")
        emit_includes(w, HEADER_INCLUDES)
        w("namespace platform::soap {")
        w("class TInvokableClassRegistry;")
        w("class TRemotableTypeRegistry;")
        w("} // namespace platform::soap")
        w("")
        w("namespace %s {" % u.name)
        w("")
        for t in u.types:
            if t.kind == "class":
                w("class %s;" % t.name)
                if t.element_class:
                    w("class %s;" % t.element_class)
        w("")
        for t in u.types:
            if t.kind == "enumeration":
                w("enum class %s : int {" % t.name)
                seen = set()
                for txt in t.texts:
                    ident = identifier(txt)
                    while ident in seen:
                        ident += "_"
                    seen.add(ident)
                    w("    %s," % ident)
                w("};")
                w("extern const ::platform::soap::TypeInfo %s_Info;" % t.name)
                w("")
        for t in u.types:
            if t.kind == "alias":
                w("using %s = QString;" % t.name)
                w("extern const ::platform::soap::TypeInfo %s_Info;" % t.name)
        for t in u.types:
            if t.kind == "array":
                item = self.array_item_cpp(t)
                w("using %s = %s;" % (t.name, "QByteArray" if item is None else "QList<%s>" % item))
                w("extern const ::platform::soap::TypeInfo %s_Info;" % t.name)
        w("")
        for t in u.types:
            if t.kind == "class":
                self.class_decl(t, w)
        for t in u.types:
            if t.kind == "class" and t.element_class:
                w("/// Stands for the schema's global element %s." % t.xml)
                w("class %s : public %s%s {" % (t.element_class, self.q, t.name))
                w("public:")
                w("    static const ::platform::soap::TypeInfo soapTypeInfo;")
                w("    const ::platform::soap::TypeInfo* soapType() const override { return &soapTypeInfo; }")
                w("};")
                w("")
        for pt in u.porttypes:
            w("/// Port type %s." % pt.name)
            w("extern const ::platform::soap::InterfaceInfo %s;" % pt.name)
        w("")
        w("/// The unit's registration steps, in order, against the given registries.")
        w("void RegisterUnit(::platform::soap::TInvokableClassRegistry& invokables,")
        w("                  ::platform::soap::TRemotableTypeRegistry& types);")
        w("/// Registers with the process registries once; a repeated call only counts.")
        w("void initialization();")
        w("/// Counts back; the registrations stay.")
        w("void finalization();")
        w("")
        w("} // namespace %s" % u.name)
        return "\n".join(out) + "\n"

    def field_decl(self, f):
        nil = "~" in f.marks
        return self.cpp_type(f.tref, nil)

    def class_decl(self, t, w):
        owning = [f for f in t.fields if self.owning(f.tref)]
        w("class %s : public ::platform::soap::TRemotable {" % t.name)
        w("public:")
        w("    %s() = default;" % t.name)
        if owning:
            w("    ~%s() override;" % t.name)
        w("")
        w("    static const ::platform::soap::PropertyInfo soapProperties[];")
        w("    static const ::platform::soap::TypeInfo soapTypeInfo;")
        w("    const ::platform::soap::TypeInfo* soapType() const override { return &soapTypeInfo; }")
        w("")
        for f in t.fields:
            ty = self.field_decl(f)
            ref = ty.startswith("QString") or ty.startswith("QList") or ty.startswith("QVariant") or ty.startswith("QByteArray") or ty.startswith("std::shared_ptr") or (self.is_array(f.tref))
            arg = "const %s&" % ty if ref else ty
            ret = arg
            w("    %s %s() const { return F%s; }" % (ret, f.name, f.name))
            if "?" in f.marks:
                w("    void set%s(%s value) {" % (f.name, arg))
                w("        F%s = value;" % f.name)
                w("        F%s_Specified = true;" % f.name)
                w("    }")
                w("    bool %s_Specified() const { return F%s_Specified; }" % (f.name, f.name))
            else:
                w("    void set%s(%s value) { F%s = value; }" % (f.name, arg, f.name))
        w("")
        w("private:")
        for f in t.fields:
            ty = self.field_decl(f)
            init = ""
            if ty.endswith("*"):
                init = " = nullptr"
            elif f.tref[1] and self.u.by_name[f.tref[0]].kind == "enumeration":
                init = "{}" if ty.startswith("std::optional") else "{}"
                if ty.startswith("std::optional"):
                    init = "{%s%s{}}" % (self.q, f.tref[0])
            elif ty.startswith("std::optional"):
                init = "{0}"
            else:
                init = PLAIN_INITIALISERS.get(ty, "")
            w("    %s F%s%s;" % (ty, f.name, init))
            if "?" in f.marks:
                w("    bool F%s_Specified = false;" % f.name)
        w("};")
        w("")

    def source(self):
        u = self.u
        out = []
        w = out.append
        w("// Generated by tools/soapgen.py from the %s contract catalogue. Do not edit." % u.name)
        w('#include "%s.h"' % u.name)
        w("")
        emit_includes(w, SOURCE_INCLUDES)
        w("namespace %s {" % u.name)
        w("")
        w("namespace {")
        w("using ::platform::soap::TRemotable;")
        w("using ::platform::soap::Value;")
        w("} // namespace")
        w("")
        for t in u.types:
            if t.kind == "enumeration":
                w("namespace {")
                w("const char* const %s_Texts[] = {" % t.name)
                for txt in t.texts:
                    w("    %s," % cstr(txt))
                w("};")
                w("} // namespace")
                self.type_info(w, t.name + "_Info", "Enumeration", t.name, [
                    ("texts", "%s_Texts" % t.name),
                    ("textCount", "%d" % len(t.texts))])
            elif t.kind == "alias":
                self.type_info(w, t.name + "_Info", "StringAlias", t.name, [])
            elif t.kind == "array":
                self.type_info(w, t.name + "_Info", "Array", t.name, [
                    ("element", self.tref_init(t.element if t.form != "Base64" else ("unsignedByte", False))),
                    ("itemName", cstr(t.item) if t.item else "nullptr"),
                    ("form", "::platform::soap::ArrayForm::%s" % t.form)])
        for t in u.types:
            if t.kind == "class":
                self.class_def(t, w)
        for pt in u.porttypes:
            self.porttype_def(pt, w)
        self.registration(w)
        w("} // namespace %s" % u.name)
        return "\n".join(out) + "\n"

    def class_def(self, t, w):
        q = self.q
        owning = [f for f in t.fields if self.owning(f.tref)]
        if owning:
            w("%s::~%s() {" % (t.name, t.name))
            for f in t.fields:
                if not self.owning(f.tref):
                    continue
                if self.is_array(f.tref):
                    w("    for (qsizetype i = 0; i < F%s.size(); ++i) {" % f.name)
                    w("        auto* item = F%s[i];" % f.name)
                    w("        F%s[i] = nullptr;" % f.name)
                    w("        delete item;")
                    w("    }")
                    w("    F%s.clear();" % f.name)
                else:
                    w("    {")
                    w("        auto* held = F%s;" % f.name)
                    w("        F%s = nullptr;" % f.name)
                    w("        delete held;")
                    w("    }")
            w("}")
            w("")
        if t.fields:
            P = "::platform::soap::"
            w("constinit const ::platform::soap::PropertyInfo %s::soapProperties[] = {" % t.name)
            for f in t.fields:
                stored = ("&%sstoredFlag<%s, &%s::F%s_Specified>" % (P, t.name, t.name, f.name)
                          if "?" in f.marks else "nullptr")
                w("    {%s, %s, %s," % (cstr(f.name), self.tref_init(f.tref), self.flags(f.marks)))
                w("     &%sgetField<%s, &%s::F%s>, &%ssetField<%s, &%s::set%s>, %s}," % (
                    P, t.name, t.name, f.name, P, t.name, t.name, f.name, stored))
            w("};")
        else:
            w("constinit const ::platform::soap::PropertyInfo %s::soapProperties[] = {" % t.name)
            w("    {\"\", {}, 0, nullptr, nullptr, nullptr},")
            w("};")
        self.type_info(w, t.name + "::soapTypeInfo", "Class", t.name, [
            ("properties", "soapProperties"),
            ("propertyCount", "%d" % len(t.fields)),
            ("create", "[]() -> TRemotable* { return new %s; }" % t.name)])
        if t.element_class:
            e = t.element_class
            self.type_info(w, e + "::soapTypeInfo", "Class", e, [
                ("elementOf", "&%s::soapTypeInfo" % t.name),
                ("properties", "%s::soapProperties" % t.name),
                ("propertyCount", "%d" % len(t.fields)),
                ("create", "[]() -> TRemotable* { return new %s; }" % e)])

    def type_info(self, w, symbol, kind, name, members):
        """A TypeInfo initialiser: kind, unit and name, then the kind's own members in order."""
        w("constinit const ::platform::soap::TypeInfo %s = {" % symbol)
        for member, value in [("kind", "::platform::soap::TypeKind::%s" % kind),
                              ("unit", cstr(self.u.name)), ("name", cstr(name))] + members:
            w("    .%s = %s," % (member, value))
        w("};")
        w("")

    def porttype_def(self, pt, w):
        w("namespace {")
        for op in pt.operations:
            if op.params:
                w("constinit const ::platform::soap::ParamDecl %s_%s_Params[] = {" % (pt.name, op.name))
                for prm in op.params:
                    w("    {%s, %s, ::platform::soap::ParamMode::%s}," % (cstr(prm.name), self.tref_init(prm.tref), prm.mode))
                w("};")
        w("constinit const ::platform::soap::OperationDecl %s_Operations[] = {" % pt.name)
        for op in pt.operations:
            params = "%s_%s_Params" % (pt.name, op.name) if op.params else "nullptr"
            res = self.tref_init(op.result) if op.result else "{::platform::soap::Scalar::None, nullptr}"
            w("    {%s, %s, %d, %s}," % (cstr(op.name), params, len(op.params), res))
        w("};")
        w("} // namespace")
        guid = pt.guid or "{%s}" % str(uuid.uuid5(uuid.NAMESPACE_URL, "velta:%s/%s" % (self.u.name, pt.name))).upper()
        w("constinit const ::platform::soap::InterfaceInfo %s = {%s, %s, %s, %s_Operations, %d};" % (
            pt.name, cstr(self.u.name), cstr(pt.name), cstr(guid), pt.name, len(pt.operations)))
        w("")

    def type_ns(self, name):
        return self.u.by_name[name].ns.cpp()

    def namespace_option(self, tref):
        """The Namespace (and ArrayItemName) option of a class, array or enumeration; else None."""
        name, reg = tref
        if not reg:
            return None
        t = self.u.by_name[name]
        if t.kind not in ("class", "array", "enumeration"):
            return None
        items = (', ArrayItemName=\\"%s\\"' % t.item) if t.kind == "array" and t.item and t.form != "Base64" else ""
        return 'QStringLiteral("[Namespace=\\"") + %s + QStringLiteral("\\"%s]")' % (self.type_ns(name), items)

    def transport_infos(self, pt, op):
        """The operation details that the transport-management rules imply."""
        infos = []
        rname = op.name + "Result"
        for prm in op.params:
            opts = self.namespace_option(prm.tref)
            if opts is None and not prm.marks:
                continue
            infos.append((prm.name, opts or "QString()", self.flags(prm.marks)))
        if op.result:
            infos.append((rname, self.namespace_option(op.result) or "QString()", self.flags("?~")))
        return ('QStringLiteral("[ReturnName=\\"%s\\"]")' % rname, self.flags("?~")), infos

    def registration(self, w):
        u = self.u
        w("void RegisterUnit([[maybe_unused]] ::platform::soap::TInvokableClassRegistry& invokables,")
        w("                  [[maybe_unused]] ::platform::soap::TRemotableTypeRegistry& types) {")
        for pt in u.porttypes:
            w("    {")
            w("        const QString ns = %s;" % pt.ns.cpp())
            enc = "QString()" if pt.encoding == "" else "QStringLiteral(%s)" % cstr(pt.encoding)
            w("        invokables.RegisterInterface(%s, ns, %s, QString(), QString());" % (pt.name, enc))
            sa_ns, sa_text = pt.soapaction
            sa = "QStringLiteral(%s)" % cstr(sa_text)
            if sa_ns:
                sa = "ns + " + sa
            w("        invokables.RegisterDefaultSOAPAction(%s, %s);" % (pt.name, sa))
            if pt.style == "document":
                w("        invokables.RegisterInvokeOptions(%s, ::platform::soap::ioDocument);" % pt.name)
            w("    }")
        for pt in u.porttypes:
            for op in pt.operations:
                if pt.details == "transport":
                    (mopts, mflags), infos = self.transport_infos(pt, op)
                    w("    invokables.RegisterMethodInfo(%s, QStringLiteral(%s), QString(), %s, %s);" % (
                        pt.name, cstr(op.name), mopts, mflags))
                    for name, opts, flags in infos:
                        w("    invokables.RegisterParamInfo(%s, QStringLiteral(%s), QStringLiteral(%s), QString(), %s, %s);" % (
                            pt.name, cstr(op.name), cstr(name), opts, flags))
                    continue
                for mop, opts, marks in pt.methodinfos:
                    if mop == op.name:
                        w("    invokables.RegisterMethodInfo(%s, QStringLiteral(%s), QString(), QStringLiteral(%s), %s);" % (
                            pt.name, cstr(op.name), cstr(opts), self.flags(marks)))
                for pop, pname, opts, marks in pt.paraminfos:
                    if pop == op.name:
                        w("    invokables.RegisterParamInfo(%s, QStringLiteral(%s), QStringLiteral(%s), QString(), QStringLiteral(%s), %s);" % (
                            pt.name, cstr(op.name), cstr(pname), cstr(opts), self.flags(marks)))
        for t in u.types:
            xml = "QString()" if t.xml == t.name else "QStringLiteral(%s)" % cstr(t.xml)
            if t.kind == "class":
                w("    types.RegisterXSClass(%s::soapTypeInfo, %s, QStringLiteral(%s), %s, true, QString());" % (
                    t.name, t.ns.cpp(), cstr(t.name), xml))
                for f in t.fields:
                    if self.is_array(f.tref):
                        at = u.by_name[f.tref[0]]
                        if at.item and at.form == "Literal":
                            w('    types.RegisterExternalPropName(%s::soapTypeInfo, QStringLiteral(%s), QStringLiteral("[ArrayItemName=\\"%s\\"]"));' % (
                                t.name, cstr(f.name), at.item))
                if t.element_class:
                    exml = "QString()" if t.xml == t.element_class else "QStringLiteral(%s)" % cstr(t.xml)
                    w("    types.RegisterXSClass(%s::soapTypeInfo, %s, QStringLiteral(%s), %s, true, QString());" % (
                        t.element_class, t.ns.cpp(), cstr(t.element_class), exml))
            else:
                w("    types.RegisterXSInfo(%s_Info, %s, QStringLiteral(%s), %s);" % (t.name, t.ns.cpp(), cstr(t.name), xml))
        w("}")
        w("")
        w("namespace {")
        w("int g_initCount = 0;")
        w("} // namespace")
        w("")
        w("void initialization() {")
        w("    if (g_initCount++ > 0)")
        w("        return;")
        w("    RegisterUnit(::platform::soap::TInvokableClassRegistry::instance(),")
        w("                 ::platform::soap::TRemotableTypeRegistry::instance());")
        w("}")
        w("")
        w("void finalization() {")
        w("    if (g_initCount > 0)")
        w("        --g_initCount;")
        w("}")
        w("")


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: soapgen.py CATALOGUE OUTDIR\n")
        return 2
    try:
        p = Parser()
        p.parse_file(argv[1])
        unit = Unit(p)
        em = Emitter(unit)
        os.makedirs(argv[2], exist_ok=True)
        write_if_changed(os.path.join(argv[2], unit.name + ".h"), em.header())
        write_if_changed(os.path.join(argv[2], unit.name + ".cpp"), em.source())
    except CatalogueError as e:
        sys.stderr.write("soapgen: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
