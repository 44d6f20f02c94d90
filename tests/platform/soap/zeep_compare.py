#!/usr/bin/python3
"""Builds request envelopes with zeep, an independent SOAP client, from our exported WSDL and
compares each with ours after parsing.

    zeep_compare.py CASES.json

CASES.json is a list of {"name", "wsdl", "operation", "args", "envelope"}. In "args", JSON
scalars, objects (complex types) and lists (array items) stand for themselves; {"$decimal":
text}, {"$datetime": text} and {"$base64": text} for the typed values. Both envelopes are
reduced to the operation element's tree: expanded names, attributes other than namespace
declarations, and text. Exit status 0 when every case matches.
"""
import base64
import datetime
import decimal
import json
import sys

import zeep
from lxml import etree

SOAP_ENV = "{http://schemas.xmlsoap.org/soap/envelope/}"


def convert(value):
    if isinstance(value, dict):
        if "$decimal" in value:
            return decimal.Decimal(value["$decimal"])
        if "$datetime" in value:
            return datetime.datetime.fromisoformat(value["$datetime"])
        if "$base64" in value:
            return base64.b64decode(value["$base64"])
        return {k: convert(v) for k, v in value.items()}
    if isinstance(value, list):
        return [convert(v) for v in value]
    return value


def tree(element, depth=0, out=None):
    if out is None:
        out = []
    name = element.tag if element.tag.startswith("{") else "{}" + element.tag
    attrs = sorted("%s=%s" % (k if k.startswith("{") else "{}" + k, v) for k, v in element.attrib.items())
    out.append("  " * depth + " ".join([name] + attrs))
    children = [c for c in element if isinstance(c.tag, str)]
    if not children and element.text:
        out.append("  " * (depth + 1) + "text: " + element.text)
    for c in children:
        tree(c, depth + 1, out)
    return out


def operation_element(envelope):
    return envelope.find(SOAP_ENV + "Body")[0]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    clients = {}
    failed = 0
    for case in cases:
        try:
            client = clients.get(case["wsdl"])
            if client is None:
                client = clients[case["wsdl"]] = zeep.Client(case["wsdl"])
            theirs = client.create_message(client.service, case["operation"], **convert(case["args"]))
            ours = etree.fromstring(case["envelope"].encode("utf-8"))
            a, b = tree(operation_element(ours)), tree(operation_element(theirs))
        except Exception as e:  # a WSDL or message zeep cannot handle is a failure too
            failed += 1
            print("ERROR %s: %s: %s" % (case["name"], type(e).__name__, e))
            continue
        if a != b:
            failed += 1
            print("MISMATCH %s\n--- ours\n%s\n--- zeep\n%s" % (case["name"], "\n".join(a), "\n".join(b)))
    print("%d of %d envelopes match" % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
