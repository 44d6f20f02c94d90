#!/usr/bin/python3
"""Builds request envelopes with zeep, an independent SOAP client, from our exported WSDL and
compares them with ours after parsing (names with namespaces, attributes, text, order).

    zeep_oracle.py CASES.json

CASES.json: [{"name", "wsdl", "operation", "args": {param: value}, "envelope": xml}].
Values: JSON scalars, objects for complex types, lists for repeated elements, and
{"$decimal": text}, {"$datetime": text}, {"$base64": text}. Exit 0 when all match.
"""
import base64
import datetime
import decimal
import json
import sys

import zeep
from lxml import etree


def convert(v):
    if isinstance(v, dict):
        if "$decimal" in v:
            return decimal.Decimal(v["$decimal"])
        if "$datetime" in v:
            return datetime.datetime.fromisoformat(v["$datetime"])
        if "$base64" in v:
            return base64.b64decode(v["$base64"])
        return {k: convert(x) for k, x in v.items()}
    if isinstance(v, list):
        return [convert(x) for x in v]
    return v


def canonical(el, depth=0, out=None):
    if out is None:
        out = []
    tag = el.tag if el.tag.startswith("{") else "{}" + el.tag
    attrs = sorted("%s=%s" % (k if k.startswith("{") else "{}" + k, v) for k, v in el.attrib.items())
    out.append("  " * depth + tag + " " + " ".join(attrs))
    if el.text and el.text.strip() and len(el) == 0:
        out.append("  " * (depth + 1) + "text: " + el.text)
    for child in el:
        if isinstance(child.tag, str):
            canonical(child, depth + 1, out)
    return out


def body_child(envelope):
    body = envelope.find("{http://schemas.xmlsoap.org/soap/envelope/}Body")
    return body[0]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    clients = {}
    failures = 0
    for case in cases:
        client = clients.get(case["wsdl"])
        if client is None:
            client = clients[case["wsdl"]] = zeep.Client(case["wsdl"])
        args = convert(case["args"])
        theirs = client.create_message(client.service, case["operation"], **args)
        ours = etree.fromstring(case["envelope"].encode("utf-8"))
        a = canonical(body_child(ours))
        b = canonical(body_child(theirs))
        if a != b:
            failures += 1
            print("MISMATCH %s\n--- ours\n%s\n--- zeep\n%s" % (case["name"], "\n".join(a), "\n".join(b)))
    print("%d of %d envelopes match" % (len(cases) - failures, len(cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
